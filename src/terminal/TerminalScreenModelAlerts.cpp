// The questions and alerts of TerminalScreenModel: host keys, tapped links,
// the clipboard notice and the result alert of an action.

#include "terminal/TerminalScreenModel.h"

#include "common/TerminalRepeatScheduler.h"
#include "common/VisibleText.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

// MARK: Host-key questions

void TerminalScreenModel::presentHostKeyPrompt(const SSHHostKeyPromptContext &context, const QString &fingerprint,
                                               SSHTerminalView::HostKeyReply reply)
{
    askAboutHostKey(HostKeyAsker::Terminal, context, fingerprint, std::move(reply));
}

void TerminalScreenModel::askAboutHostKey(HostKeyAsker asker, const SSHHostKeyPromptContext &context,
                                          const QString &fingerprint, SSHTerminalView::HostKeyReply reply)
{
    // One question at a time: the one it replaces is rejected, so that no
    // connection waits for an answer that can no longer be given.
    SSHTerminalView::HostKeyReply replaced = std::exchange(m_trustCompletion, std::move(reply));
    m_pendingHostKeyPrompt = SSHHostKeyPromptRequest{context, fingerprint};
    m_hostKeyAsker = asker;
    Q_EMIT changed();
    if (replaced)
        replaced(HostKeyTrustDecision::Reject);
}

void TerminalScreenModel::withdrawHostKeyPrompt(HostKeyAsker asker)
{
    // The connection that asked has ended: an answer would reach nothing.
    if (m_pendingHostKeyPrompt && m_hostKeyAsker == asker)
        resolveHostKeyPrompt(false);
}

void TerminalScreenModel::resolveHostKeyPrompt(bool trust)
{
    // Cleared before it is called, so a question is answered at most once.
    SSHTerminalView::HostKeyReply completion = std::exchange(m_trustCompletion, {});
    m_pendingHostKeyPrompt.reset();
    Q_EMIT changed();
    if (completion)
        completion(trust ? HostKeyTrustDecision::Trust : HostKeyTrustDecision::Reject);
}

void TerminalScreenModel::hostKeyAlertDismissed()
{
    if (m_trustCompletion)
        resolveHostKeyPrompt(false);
}

QString TerminalScreenModel::hostKeyAlertMessage() const
{
    if (!m_pendingHostKeyPrompt)
        return {};
    const SSHHostKeyPromptContext &context = m_pendingHostKeyPrompt->context;
    QString opening;
    if (context.role == SSHHostKeyPromptRole::JumpHost) {
        opening = u"Ottavel is connecting to jump host "_s + context.label() + u" before opening "_s
            + VisibleText::quoted(m_session.host.name) + u'.';
    } else if (const std::optional<Host> jumpHost = resolvedJumpHost()) {
        opening = u"Ottavel connected through jump host "_s + VisibleText::quoted(jumpHost->name)
            + u" and is now verifying target host "_s + context.label() + u'.';
    } else {
        opening = u"You are connecting to "_s + context.label() + u" for the first time."_s;
    }
    return context.question(opening, m_pendingHostKeyPrompt->fingerprint);
}

// MARK: Links

void TerminalScreenModel::presentLinkPrompt(const QUrl &url)
{
    if (!url.isValid())
        return;
    m_promptedLink = url;
    Q_EMIT changed();
}

QString TerminalScreenModel::linkPromptTarget() const
{
    return m_promptedLink ? TerminalEmulatorView::shownTarget(*m_promptedLink) : QString();
}

void TerminalScreenModel::openPromptedLink()
{
    // What opens is what the alert showed, whatever the terminal shows now.
    const std::optional<QUrl> link = std::exchange(m_promptedLink, std::nullopt);
    Q_EMIT changed();
    if (link && !QDesktopServices::openUrl(*link))
        showLinkOpenFailure(*link);
}

void TerminalScreenModel::showLinkOpenFailure(const QUrl &url)
{
    showAttachmentAlert(tr("Couldn't Open Link"),
                        tr("No web browser or mail app on this device opened \u201C%1\u201D.")
                            .arg(TerminalEmulatorView::shownTarget(url)));
}

void TerminalScreenModel::dismissLinkPrompt()
{
    if (!m_promptedLink)
        return;
    m_promptedLink.reset();
    Q_EMIT changed();
}

// MARK: Notices and result alerts

void TerminalScreenModel::showNotice(const QString &text)
{
    m_notice = text;
    m_noticeTimer = m_scheduler.schedule(noticeDuration, false, [this] {
        m_notice.clear();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void TerminalScreenModel::showAttachmentAlert(const QString &title, const QString &message, const QStringList &paths)
{
    m_attachmentAlert = AttachmentAlert{QUuid::createUuid(), title, message, paths};
    Q_EMIT changed();
}

void TerminalScreenModel::dismissAttachmentAlert()
{
    m_attachmentAlert.reset();
    Q_EMIT changed();
}
