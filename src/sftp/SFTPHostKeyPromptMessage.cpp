#include "sftp/SFTPHostKeyPromptMessage.h"

using namespace Qt::StringLiterals;

QString sftpHostKeyPromptMessage(const std::optional<SSHHostKeyPromptRequest> &request, const Host &host,
                                 const std::optional<Host> &jumpHost)
{
    if (!request)
        return {};
    const SSHHostKeyPromptContext &context = request->context;
    const bool isJumpHost = context.role == SSHHostKeyPromptRole::JumpHost;
    const QString label = context.name + u"\u201D ("_s + context.username + u'@' + context.hostname + u':'
        + QString::number(context.port);
    QString text;
    if (isJumpHost)
        text = u"Ottavel is connecting to jump host \u201C"_s + label + u") before opening files on \u201C"_s + host.name
            + u"\u201D."_s;
    else if (jumpHost && host.jumpHostID)
        text = u"Ottavel connected through jump host \u201C"_s + jumpHost->name
            + u"\u201D and is now verifying target host \u201C"_s + label + u") for file browsing."_s;
    else
        text = u"You are browsing files on \u201C"_s + label + u") for the first time."_s;
    return text + u"\n\nThe "_s + (isJumpHost ? u"jump host"_s : u"target host"_s)
        + u" presented this host key fingerprint:\n\n"_s + request->fingerprint
        + u"\n\nTrust it only if it matches what you expect. It will be remembered for future connections to this "
          u"saved host."_s;
}
