// Snippet runs and dictated text in TerminalScreenModel.

#include "terminal/TerminalScreenModel.h"

#include "common/StringExtensions.h"

using namespace Qt::StringLiterals;

// MARK: Snippets

TerminalSnippetRunner::Session TerminalScreenModel::snippetSession()
{
    // Each callback captures this and reads m_session or the sheets when the runner calls it, so
    // the runner sees the model's current host and override rather than copies taken here.
    TerminalSnippetRunner::Session session;
    session.host = [this] { return m_session.host; };
    session.sessionOverride = [this] { return m_session.sessionOverride; };
    session.sendLines = [this](const Snippet &snippet) { return sendSnippetLines(snippet); };
    session.notify = [this](const QString &title, const QString &message) { showAttachmentAlert(title, message); };
    session.closeOtherSheets = [this] {
        setShowingCommandPalette(false);
        setShowingVoice(false);
    };
    return session;
}

bool TerminalScreenModel::sendSnippetLines(const Snippet &snippet)
{
    SSHTerminalView *view = terminalView();
    // A send counts only when the connection was established, is not reconnecting and no close
    // alert is showing. A false answer tells the runner that nothing reached a shell, so it warns
    // and records no run.
    const bool isConnected = m_hasEstablishedConnection && !m_reconnect.isActive && !m_showCloseAlert;
    if (!view || !isConnected)
        return false;
    view->runSnippetLines(snippet);
    return true;
}

// MARK: Voice

void TerminalScreenModel::setShowingVoice(bool showing)
{
    setSwitch(m_showingVoice, showing);
}

// Dictated text reaches the shell as typed keys. Carriage returns, line feeds and tabs become
// spaces, so the text cannot press Enter or trigger completion, and other characters that
// isControlCharacter reports are dropped. For example, "ls\n-la" becomes "ls -la".
QString TerminalScreenModel::dictatedInput(const QString &text)
{
    QString input;
    input.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            input.append(u' ');
        else if (!isControlCharacter(c))
            input.append(c);
    }
    return input;
}

void TerminalScreenModel::insertText(const QString &text)
{
    const QString input = dictatedInput(text);
    // Text left empty by the filtering, such as text made only of control characters, sends
    // nothing.
    if (SSHTerminalView *view = terminalView(); view && !input.isEmpty())
        view->send(input.toUtf8());
}

void TerminalScreenModel::runVoiceSnippet(const Snippet &snippet)
{
    m_snippets->runChosenSnippet(snippet, SnippetRunTrigger::voice);
}
