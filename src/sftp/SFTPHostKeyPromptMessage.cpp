/*
 * Builds the opening sentence from who presents the key, then has the context finish the question
 * with the fingerprint.
 */
#include "sftp/SFTPHostKeyPromptMessage.h"

#include "common/VisibleText.h"

using namespace Qt::StringLiterals;

QString sftpHostKeyPromptMessage(const std::optional<SSHHostKeyPromptRequest> &request, const Host &host,
                                 const std::optional<Host> &jumpHost)
{
    if (!request)
        return {};
    const SSHHostKeyPromptContext &context = request->context;
    QString opening;
    // The jump-host wording comes first; the behind-a-jump-host wording needs both the jump host's
    // record and the host's jumpHostID.
    if (context.role == SSHHostKeyPromptRole::JumpHost)
        opening = u"Ottavel is connecting to jump host "_s + context.label() + u" before opening files on "_s
            + VisibleText::quoted(host.name) + u'.';
    else if (jumpHost && host.jumpHostID)
        opening = u"Ottavel connected through jump host "_s + VisibleText::quoted(jumpHost->name)
            + u" and is now verifying target host "_s + context.label() + u" for file browsing."_s;
    else
        opening = u"You are browsing files on "_s + context.label() + u" for the first time."_s;
    return context.question(opening, request->fingerprint);
}
