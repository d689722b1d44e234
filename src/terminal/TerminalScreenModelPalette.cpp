// The sheets and the command palette actions of TerminalScreenModel.

#include "terminal/TerminalScreenModel.h"

#include "accessorykeys/TerminalAccessoryKey.h"
#include "terminal/TerminalAccessoryBar.h"

using namespace Qt::StringLiterals;

// MARK: Sheets

void TerminalScreenModel::setShowingCommandPalette(bool showing)
{
    // setShowingCommandPalette, setShowingSettings and setShowingFiles all pass setSwitch the
    // member itself, so one helper serves every sheet flag.
    setSwitch(m_showingCommandPalette, showing);
}

void TerminalScreenModel::setShowingSettings(bool showing)
{
    setSwitch(m_showingSettings, showing);
}

void TerminalScreenModel::setShowingFiles(bool showing)
{
    setSwitch(m_showingFiles, showing);
}

// Wraps the captured host for callers. An empty QVariant means no jump host was resolved when the
// browser opened.
QVariant TerminalScreenModel::filesJumpHost() const
{
    return m_filesJumpHost ? QVariant::fromValue(*m_filesJumpHost) : QVariant();
}

// The jump host and starting folder are captured when the browser opens, so the file sheet keeps
// them even if the session changes later. An unknown remote directory becomes an empty path.
void TerminalScreenModel::browseFiles()
{
    m_filesJumpHost = resolvedJumpHost();
    m_filesInitialPath = m_currentRemoteDirectory.value_or(QString());
    m_showingFiles = true;
    Q_EMIT changed();
}

// MARK: Command palette

void TerminalScreenModel::handlePaletteSelection(const TerminalCommandPaletteSelection &selection)
{
    // A selection carrying a snippet is run as a snippet. Its action is checked only when there is
    // no snippet, and a selection with neither is ignored.
    if (const std::optional<Snippet> snippet = selection.snippet())
        m_snippets->runChosenSnippet(*snippet, SnippetRunTrigger::palette);
    else if (const std::optional<TerminalCommandPaletteAction> action = selection.action())
        performPaletteAction(*action);
}

void TerminalScreenModel::performPaletteAction(TerminalCommandPaletteAction action)
{
    using Action = TerminalCommandPaletteAction;
    // Every case returns, so each selection performs exactly one action.
    switch (action.value()) {
    case Action::searchTerminal:
        openSearch();
        return;
    case Action::reconnect:
        reconnectManually();
        return;
    case Action::browseFiles:
        browseFiles();
        return;
    case Action::uploadFile:
        // The three upload actions do nothing while an attachment upload is running, so the
        // palette cannot start a second upload.
        if (!m_isUploadingAttachment)
            setShowingAttachmentImporter(true);
        return;
    case Action::uploadClipboard:
        if (!m_isUploadingAttachment)
            uploadClipboard();
        return;
    case Action::uploadPhoto:
        if (!m_isUploadingAttachment)
            setShowingAttachmentPhotoPicker(true);
        return;
    case Action::copySelection:
        copySelection();
        return;
    case Action::copyScrollback:
        copyScrollback();
        return;
    case Action::exportScrollback:
        exportScrollback();
        return;
    case Action::pasteText:
        pasteText();
        return;
    case Action::openSnippetLibrary:
        m_snippets->setShowingSnippets(true);
        return;
    case Action::openSettings:
        setShowingSettings(true);
        return;
    case Action::voiceCommand:
        setShowingVoice(true);
        return;
    // The tmux actions only send key bytes to the terminal and change no state in this model.
    case Action::tmuxPrefix:
    case Action::tmuxNewWindow:
    case Action::tmuxSplitVertical:
    case Action::tmuxSplitHorizontal:
    case Action::tmuxPreviousWindow:
    case Action::tmuxNextWindow:
    case Action::tmuxDetach:
    case Action::tmuxCopyMode:
        sendPaletteKeys(action);
        return;
    // Host, tab and pane actions concern the whole workspace, so they are passed on by raw value
    // through a signal instead of being handled here.
    case Action::showHosts:
    case Action::nextTab:
    case Action::previousTab:
    case Action::otherPane:
        Q_EMIT workspaceActionRequested(action.rawValue());
        return;
    }
}

void TerminalScreenModel::sendPaletteKeys(TerminalCommandPaletteAction action)
{
    // The palette's tmux actions and the accessory bar's tmux keys share
    // names, so the bar's table is the one place their bytes are written.
    const std::optional<TerminalAccessoryKey> key = TerminalAccessoryKey::fromRawValue(action.rawValue());
    // Nothing is sent when an action has no matching accessory key, when the key has no bytes, or
    // when there is no view.
    const std::optional<QByteArray> bytes = key ? TerminalAccessoryBar::bytes(*key) : std::nullopt;
    if (SSHTerminalView *view = terminalView(); view && bytes)
        view->send(*bytes);
}
