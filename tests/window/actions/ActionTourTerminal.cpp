// The tour's steps in a connected terminal session: the clipboard and
// attachments menu, the uploads, the command palette and the snippets.

#include "ActionTour.h"

#include "app/TerminalWorkspaceModel.h"
#include "snippets/SnippetStore.h"
#include "support/TestFiles.h"
#include "terminal/SSHTerminalView.h"
#include "window/support/WindowLayers.h"

#include <QCameraDevice>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An action that both the clipboard menu and the palette offer: its menu
// entry, and its palette row with what is typed to find it.
struct SharedAction
{
    // Exercises a connected terminal's clipboard and attachments menu, the uploads, the command
    // palette and the settings it opens, snippets, the tmux palette actions and the split menu.
    // Most results are read back from the screen model's properties, the terminal's screen text,
    // the served folder or tmux on the test sshd. checkSharedActions runs the same five actions
    // twice, once from the menu and once from the palette, and SharedAction names each action in
    // both places. clipboardMenu moves the shell into the served folder, and the scrollback checks
    // later look for that path.
    QString menuEntry;
    // paletteRow is the row ID passed to chooseInPalette, such as "copySelection". paletteSearch
    // is the text typed to find that row.
    QString paletteRow;
    QString paletteSearch;
};

} // namespace

bool ActionTour::attachmentAlertShows(const QString &title)
{
    return m_press.waitFor(
        [&] {
            // Three conditions must hold: the alert has the given title, the clipboard menu is no
            // longer on top, and a single popup, the alert, is open.
            return screenModel()->property("attachmentAlertTitle") == title
                && m_press.topLayer()->objectName() != u"clipboardMenu"_s && m_press.openPopups() == 1;
        },
        u"the alert \"%1\""_s.arg(title), connectTimeoutMs);
}

void ActionTour::clipboardMenu()
{
    ASSERT_TRUE(showSession(m_sessionID));
    // The shell reports its folder, where the uploads go.
    terminal()->send("cd " + m_served.path().toUtf8() + " && printf '\\033]7;file://localhost%s\\007' \"$PWD\"\r");
    ASSERT_TRUE(m_press.waitFor(
        [&] { return screenModel()->property("attachmentUploadFolder").toString().endsWith(m_served.path()); },
        u"the shell to report its folder"_s));
    checkSharedActions(false);
    uploads();

    ASSERT_TRUE(chooseInClipboardMenu(u"Upload Photo or Video\u2026"_s) && pickClicked(u"tour.png"_s));
    ASSERT_TRUE(attachmentAlertShows(u"Attachment Uploaded"_s));
    const QStringList paths = screenModel()->property("attachmentAlertPaths").toStringList();
    // There must be exactly one uploaded path, whose bytes match the picture picked from Pictures.
    EXPECT_TRUE(paths.size() == 1 && fileContents(paths.first()) == fileContents(m_home.filePath(u"Pictures/tour.png"_s)))
        << paths.join(u' ').toStdString();
    m_press.check(u"clipboard menu › Upload Photo or Video"_s);
    ASSERT_TRUE(answerAlert(u"attachmentAlertOK"_s));

    for (const QString &entry : {u"Take Photo\u2026"_s, u"Record Video\u2026"_s})
        checkCameraEntry([this] { return openClipboardMenu(); }, entry, u"clipboard menu"_s, true);
}

void ActionTour::checkCameraEntry(const std::function<bool()> &openMenu, const QString &entry, const QString &where,
                                  bool pressWhenDisabled)
{
    ASSERT_TRUE(openMenu());
    QQuickItem *item = m_press.entry(entry);
    ASSERT_TRUE(item);
    // The menu looks for cameras as it opens; the answer comes a moment later.
    const bool hasCamera = !QMediaDevices::videoInputs().isEmpty();
    // qWaitFor uses its default timeout. Without a camera the entry must end up disabled, and with
    // one enabled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->isEnabled() == hasCamera; })) << entry.toStdString();
    if (!hasCamera && pressWhenDisabled) {
        // The same popups, not only as many: a press that went through could
        // close the menu and open what lay under it.
        const QList<QQuickItem *> open = WindowLayers::openPopupItems(m_main.window());
        // Two frames are rendered after the press, so a popup that opened or closed shows before
        // the lists are compared.
        ASSERT_TRUE(m_press.pressDisabled(item) && m_main.renderFrame() && m_main.renderFrame());
        EXPECT_EQ(WindowLayers::openPopupItems(m_main.window()), open)
            << entry.toStdString() << " changed the open popups while disabled";
    }
    // The screen is recorded whether or not the disabled entry was pressed.
    m_press.check(where + u" › "_s + entry);
}

void ActionTour::uploads()
{
    ASSERT_TRUE(chooseInClipboardMenu(u"Upload File\u2026"_s));
    m_press.check(u"clipboard menu › Upload File"_s);
    ASSERT_TRUE(enterPath(m_home.filePath(u"typed.txt"_s)));
    // A typed path must land on the server under the same name with the same contents.
    EXPECT_TRUE(servedHolds(u"typed.txt"_s, "typed upload\n"));
    ASSERT_TRUE(attachmentAlertShows(u"Attachment Uploaded"_s));
    m_press.check(u"clipboard menu › Upload File › typed path"_s);
    ASSERT_TRUE(answerAlert(u"attachmentAlertOK"_s));

    ASSERT_TRUE(chooseInClipboardMenu(u"Upload File\u2026"_s) && pickClicked(u"clicked.txt"_s));
    EXPECT_TRUE(servedHolds(u"clicked.txt"_s, "clicked upload\n"));
    ASSERT_TRUE(attachmentAlertShows(u"Attachment Uploaded"_s));
    m_press.check(u"clipboard menu › Upload File › clicked"_s);
    // insertPathButton closes the alert and puts the uploaded path on the command line, which the
    // wait then reads from the screen.
    ASSERT_TRUE(answerAlert(u"insertPathButton"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return screenText().contains(u"clicked.txt"_s); },
                                u"the uploaded path on the command line"_s));
    // Ctrl+U clears the typed line in the shell, so the path does not run with the next command.
    terminal()->send("\x15");

    QGuiApplication::clipboard()->setText(u"clipboard upload"_s);
    ASSERT_TRUE(chooseInClipboardMenu(u"Upload Clipboard"_s));
    ASSERT_TRUE(attachmentAlertShows(u"Attachment Uploaded"_s));
    const QStringList paths = screenModel()->property("attachmentAlertPaths").toStringList();
    ASSERT_EQ(paths.size(), 1);
    // The upload holds the clipboard text as it stands, with no newline added.
    EXPECT_EQ(fileContents(paths.first()), "clipboard upload");
    m_press.check(u"clipboard menu › Upload Clipboard"_s);
    ASSERT_TRUE(answerAlert(u"attachmentAlertOK"_s));
}

void ActionTour::checkSharedActions(bool fromPalette)
{
    // The first word of where, "palette" or "clipboard", names the exported file and the echoed
    // text. This keeps the two runs apart, for example clipboard-scrollback.txt and
    // palette-scrollback.txt.
    const QString where = fromPalette ? u"palette"_s : u"clipboard menu"_s;
    const auto choose = [&](const SharedAction &action) {
        m_press.closeDownTo(0);
        return fromPalette ? chooseInPalette(action.paletteRow, action.paletteSearch)
                           : chooseInClipboardMenu(action.menuEntry);
    };

    ASSERT_TRUE(choose({u"Copy Selection"_s, u"copySelection"_s, u"Copy Selection"_s}));
    // Nothing has been selected in the terminal, so Copy Selection reports that instead of
    // copying.
    EXPECT_TRUE(attachmentAlertShows(u"Nothing Selected"_s));
    m_press.check(where + u" › Copy Selection"_s);
    ASSERT_TRUE(answerAlert(u"attachmentAlertOK"_s));

    // The clipboard is cleared, so the served path can only reach it through Copy Scrollback.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(choose({u"Copy Scrollback"_s, u"copyScrollback"_s, u"Copy Scrollback"_s}));
    EXPECT_TRUE(attachmentAlertShows(u"Scrollback Copied"_s));
    // The scrollback holds the earlier cd into the served folder, so its path must be among the
    // copied text.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(m_served.path()));
    m_press.check(where + u" › Copy Scrollback"_s);
    ASSERT_TRUE(answerAlert(u"attachmentAlertOK"_s));

    const QString exported = m_home.filePath(where.section(u' ', 0, 0) + u"-scrollback.txt"_s);
    ASSERT_TRUE(choose({u"Export Scrollback\u2026"_s, u"exportScrollback"_s, u"Export Scrollback"_s}));
    m_press.check(where + u" › Export Scrollback"_s);
    ASSERT_TRUE(enterPath(exported));
    EXPECT_TRUE(m_press.waitFor([&] { return fileContents(exported).contains(m_served.path().toUtf8()); },
                                u"the scrollback saved in "_s + exported));

    QGuiApplication::clipboard()->setText(u"echo pasted-from-"_s + where.section(u' ', 0, 0));
    ASSERT_TRUE(choose({u"Paste Text"_s, u"pasteText"_s, u"Paste Text"_s}));
    EXPECT_TRUE(m_press.waitFor([&] { return screenText().contains(u"echo pasted-from-"_s); },
                                u"the pasted text in the terminal"_s));
    m_press.check(where + u" › Paste Text"_s);
    // Ctrl+U clears what was pasted, so it does not run with later input.
    terminal()->send("\x15");

    ASSERT_TRUE(choose({u"Browse Remote Files\u2026"_s, u"browseFiles"_s, u"Browse Remote Files"_s}));
    EXPECT_TRUE(browserConnects() && m_press.shown(u"fileRow"_s));
    m_press.check(where + u" › Browse Remote Files"_s);
    ASSERT_TRUE(m_press.press(u"browserDoneButton"_s) && m_press.waitForPopups(0));
}

void ActionTour::paletteActions()
{
    ASSERT_TRUE(showSession(m_sessionID));
    // Typed as a person types, a letter may come while the list still makes
    // the rows below its view; the search makes its rows anew, and the list
    // cancels no row it was making by its place among the old rows.
    m_press.closeDownTo(0);
    ASSERT_TRUE(m_press.pressOpening(u"commandPaletteButton"_s) && m_press.press(u"paletteSearchField"_s));
    // The count of DelegateModel::cancel messages logged before typing. The same count after
    // typing means no row was cancelled.
    const qsizetype cancelled = m_press.logged(u"DelegateModel::cancel"_s).size();
    for (const QString &letter : {u"s"_s, u"e"_s, u"t"_s, u"t"_s}) {
        // Whichever comes first: the list at work, or a person's pause.
        (void)QTest::qWaitFor([&] { return m_main.isMakingItems(); }, 500);
        ASSERT_TRUE(m_press.type(letter));
    }
    // The search "sett" must bring up the Open Settings row.
    ASSERT_TRUE(m_press.shown(u"paletteRow_openSettings"_s));
    const QStringList logged = m_press.logged(u"DelegateModel::cancel"_s);
    EXPECT_EQ(logged.size(), cancelled) << logged.join(u'\n').toStdString();
    m_press.check(u"palette › typed search"_s);
    m_press.closeDownTo(0);

    checkSharedActions(true);

    ASSERT_TRUE(chooseInPalette(u"searchTerminal"_s, u"Search Terminal"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return screenModel()->property("showsSearchBar").toBool(); },
                                u"the search bar"_s));
    m_press.check(u"palette › Search Terminal"_s);
    // The search bar is closed directly on the model, not through the window.
    QMetaObject::invokeMethod(screenModel(), "closeSearch");

    // The spy counts status reports from here on. Requiring more than one keeps the wait from
    // passing on the session's state from before the reconnect.
    QSignalSpy statuses(screenModel(), SIGNAL(statusReported(QString)));
    ASSERT_TRUE(chooseInPalette(u"reconnect"_s, u"Reconnect"_s));
    EXPECT_TRUE(m_press.waitFor(
        [&] { return statuses.size() > 1 && screenModel()->property("status") == u"connected"_s; },
        u"the session to connect again"_s, connectTimeoutMs));
    m_press.check(u"palette › Reconnect Terminal"_s);

    ASSERT_TRUE(chooseInPalette(u"openSnippetLibrary"_s, u"Open Snippets"_s));
    EXPECT_TRUE(m_press.shown(u"snippetList"_s));
    m_press.check(u"palette › Open Snippets"_s);
    ASSERT_TRUE(m_press.press(u"doneButton"_s) && m_press.waitForPopups(0));

    // This machine has no microphone: recording says why it cannot start.
    ASSERT_TRUE(chooseInPalette(u"voiceCommand"_s, u"Voice Command"_s));
    // This machine has no microphone, so pressing Record must show the voice error instead of
    // recording.
    ASSERT_TRUE(m_press.press(u"voiceRecordButton"_s));
    EXPECT_TRUE(m_press.shown(u"voiceError"_s));
    m_press.check(u"palette › Voice Command › Record"_s);
    ASSERT_TRUE(m_press.press(u"voiceCancelButton"_s) && m_press.waitForPopups(0));
}

bool ActionTour::showsPushedPage(const QString &row, const QString &title, const QString &back)
{
    // A row that cannot be pressed gives false, and the caller then skips that page's checks.
    if (!m_press.press(row))
        return false;
    const bool shown = m_press.waitFor(
        [&] {
            QQuickItem *top = m_press.topLayer();
            // A visible item named back in the top layer marks the pushed page. Several items may
            // share the name, so each one is checked.
            for (QQuickItem *bar : ShownMainWindow::itemsNamed(top, back)) {
                if (bar->isVisible())
                    return true;
            }
            return false;
        },
        u"the page \"%1\""_s.arg(title));
    return shown && m_press.entry(title);
}

void ActionTour::paletteSettings()
{
    ASSERT_TRUE(showSession(m_sessionID));
    // Opened over the terminal, the sheet has the keyboard: Escape closes
    // it, also after a control in it was pressed (the font size's +).
    ASSERT_TRUE(chooseInPalette(u"openSettings"_s, u"Open Settings"_s));
    // A QPointer, so the wait below notices if the text item is deleted.
    const QPointer<QQuickItem> fontSize = m_press.shown(u"fontSizeText"_s);
    ASSERT_TRUE(fontSize);
    const QString before = fontSize->property("text").toString();
    ASSERT_TRUE(m_press.press([&] {
        QQuickItem *stepper = m_press.shown(u"fontSizeStepper"_s);
        // The press goes to the indicator of the stepper's "up" control, which grows the font
        // size.
        return stepper ? stepper->property("up").value<QObject *>()->property("indicator").value<QQuickItem *>()
                       : nullptr;
    }));
    EXPECT_TRUE(m_press.waitFor([&] { return fontSize && fontSize->property("text") != before; },
                                u"the font size to grow"_s));
    // Escape must close the sheet even after the stepper took the press, leaving no popups open.
    ASSERT_TRUE(m_press.key(u"Escape"_s) && m_press.waitForPopups(0));

    ASSERT_TRUE(chooseInPalette(u"openSettings"_s, u"Open Settings"_s));
    ASSERT_TRUE(m_press.shown(u"settingsScroll"_s));
    m_press.check(u"palette › Open Settings"_s);
    if (showsPushedPage(u"accessoryBarKeysRow"_s, u"Accessory Bar"_s, u"accessoryBarBackButton"_s)) {
        m_press.check(u"palette › Open Settings › Accessory Bar Keys"_s);
        EXPECT_TRUE(m_press.press(u"accessoryBarBackButton"_s) && m_press.shown(u"settingsScroll"_s));
    }
    m_press.check(u"palette › Open Settings › Accessory Bar Keys › back"_s);
    if (showsPushedPage(u"sshKeysRow"_s, u"SSH Keys"_s, u"addKeyButton"_s)) {
        m_press.check(u"palette › Open Settings › SSH Keys"_s);
        // keyMenus runs on the pushed SSH Keys page, where its add button is shown.
        keyMenus();
        EXPECT_TRUE(m_press.press(u"backButton"_s) && m_press.shown(u"settingsScroll"_s));
    }
    m_press.check(u"palette › Open Settings › SSH Keys › back"_s);
    ASSERT_TRUE(m_press.press(u"settingsDoneButton"_s) && m_press.waitForPopups(0));
}

void ActionTour::snippets()
{
    ASSERT_TRUE(showSession(m_sessionID));
    ASSERT_TRUE(m_press.pressOpening(u"snippetsButton"_s) && m_press.pressOpening(u"newSnippetButton"_s));
    ASSERT_TRUE(m_press.fill(u"nameField"_s, u"tour snippet"_s));
    // The shell expands $((6*7)) when the snippet runs, so the expected output reads
    // snippet-ran-42.
    ASSERT_TRUE(m_press.fill(u"commandEditor"_s, u"echo snippet-ran-$((6*7))"_s));
    m_press.check(u"Snippets › New Snippet"_s);
    ASSERT_TRUE(m_press.press(u"saveButton"_s) && m_press.waitForPopups(1));
    ASSERT_TRUE(m_press.shownWith(u"snippetRow"_s, "name", u"tour snippet"_s));
    m_press.check(u"Snippets › New Snippet › Save"_s);

    // "stale snippet" is renamed to "old snippet" and then deleted from its row menu.
    ASSERT_TRUE(m_press.openMenu(u"snippetRow"_s, "name", u"stale snippet"_s) && m_press.pressEntry(u"Edit"_s));
    ASSERT_TRUE(m_press.fill(u"nameField"_s, u"old snippet"_s));
    ASSERT_TRUE(m_press.press(u"saveButton"_s) && m_press.waitForPopups(1));
    ASSERT_TRUE(m_press.openMenu(u"snippetRow"_s, "name", u"old snippet"_s) && m_press.pressEntry(u"Delete"_s));
    // One snippet left, the new "tour snippet", means the delete reached the store.
    EXPECT_TRUE(m_press.waitFor([&] { return m_app->snippetStore()->snippets().size() == 1; },
                                u"the snippet to be deleted"_s));
    m_press.check(u"Snippets › row menu"_s);
    ASSERT_TRUE(m_press.press(u"editSnippetsButton"_s));
    m_press.check(u"Snippets › Edit"_s);
    // The first Done leaves edit mode, and the Edit button shows again. The second Done closes the
    // sheet.
    ASSERT_TRUE(m_press.press(u"doneButton"_s) && m_press.waitFor([&] { return m_press.shown(u"editSnippetsButton"_s) != nullptr; },
                                                               u"Edit after Done"_s));
    ASSERT_TRUE(m_press.press(u"doneButton"_s) && m_press.waitForPopups(0));

    // After the delete only one snippet remains, so the first snippet's ID is the new snippet's
    // palette row.
    const QString snippetID = m_app->snippetStore()->snippets().first().idText();
    ASSERT_TRUE(chooseInPalette(snippetID, u"tour snippet"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return screenText().contains(u"snippet-ran-42"_s); },
                                u"the snippet's output"_s));
    m_press.check(u"palette › tour snippet"_s);
}

namespace {

// What the tour's tmux session shows, as tmux reports it.
struct TmuxState
{
    // These defaults, zero counts, window -1, not in copy mode and not attached, are also what
    // tmuxState returns when tmux's answer cannot be read.
    int windows = 0;
    int panes = 0;
    int window = -1;
    bool inMode = false;
    bool attached = false;
};

TmuxState tmuxState(const SshdFixture &sshd)
{
    // One display-message call returns the five values separated by spaces. For example, "2 1 0 0
    // 1" reads as 2 windows, 1 pane, window 0, not in copy mode, attached.
    const QStringList fields = sshd.tmux({u"display-message"_s, u"-p"_s, u"-t"_s, u"tour"_s,
                                          u"#{session_windows} #{window_panes} #{window_index} #{pane_in_mode} "
                                          u"#{session_attached}"_s})
                                   .value_or(QString())
                                   .split(u' ');
    // A failed call gives an empty string, which splits into one field and falls back to the
    // defaults.
    if (fields.size() != 5)
        return {};
    return {fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].trimmed() == u"1"_s,
            fields[4].toInt() > 0};
}

// A tmux action of the palette and what it changes.
struct TmuxAction
{
    QString row;
    QString search;
    // took receives the state before the action and the state now, and says whether the action
    // took effect.
    std::function<bool(const TmuxState &before, const TmuxState &now)> took;
};

} // namespace

void ActionTour::tmuxPaletteActions()
{
    ASSERT_TRUE(showSession(m_tmuxSessionID));
    // Each action is judged by the change it should make. The previous and next window actions
    // only need the window index to differ.
    const QList<TmuxAction> actions{
        {u"tmuxNewWindow"_s, u"tmux New Window"_s, [](auto &b, auto &n) { return n.windows == b.windows + 1; }},
        {u"tmuxSplitVertical"_s, u"tmux Split Vertical"_s, [](auto &b, auto &n) { return n.panes == b.panes + 1; }},
        {u"tmuxSplitHorizontal"_s, u"tmux Split Horizontal"_s,
         [](auto &b, auto &n) { return n.panes == b.panes + 1; }},
        {u"tmuxPreviousWindow"_s, u"tmux Previous Window"_s, [](auto &b, auto &n) { return n.window != b.window; }},
        {u"tmuxNextWindow"_s, u"tmux Next Window"_s, [](auto &b, auto &n) { return n.window != b.window; }},
        {u"tmuxCopyMode"_s, u"tmux Copy Mode"_s, [](auto &, auto &n) { return n.inMode; }},
    };
    for (const TmuxAction &action : actions) {
        // The state is read again before each action, so each one is judged against what the
        // previous action left.
        const TmuxState before = tmuxState(sshd());
        ASSERT_TRUE(chooseInPalette(action.row, action.search));
        EXPECT_TRUE(m_press.waitFor([&] { return action.took(before, tmuxState(sshd())); }, action.search));
        m_press.check(u"palette › "_s + action.search);
    }
    // Out of copy mode, then the prefix with a key typed after it.
    ASSERT_TRUE(m_press.key(u"q"_s));
    ASSERT_TRUE(m_press.waitFor([&] { return !tmuxState(sshd()).inMode; }, u"copy mode to end"_s));
    const TmuxState before = tmuxState(sshd());
    // The prefix from the palette, followed by a typed c, must add a window, just as tmux's own
    // key binding would.
    ASSERT_TRUE(chooseInPalette(u"tmuxPrefix"_s, u"tmux Prefix"_s) && m_press.key(u"c"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return tmuxState(sshd()).windows == before.windows + 1; },
                                u"tmux Prefix, then c"_s));
    m_press.check(u"palette › tmux Prefix"_s);

    ASSERT_TRUE(chooseInPalette(u"tmuxDetach"_s, u"tmux Detach"_s));
    // Detach is confirmed when tmux no longer counts any client attached to the session.
    EXPECT_TRUE(m_press.waitFor([&] { return !tmuxState(sshd()).attached; }, u"tmux Detach"_s));
    m_press.check(u"palette › tmux Detach"_s);
}

void ActionTour::splitMenu()
{
    // On a workspace without split panes the step does nothing.
    if (!m_main.workspace()->supportsSplitPanes())
        return;
    m_press.closeDownTo(0);
    ASSERT_TRUE(showSession(m_sessionID));
    ASSERT_TRUE(m_press.pressOpening(u"splitMenu"_s) && m_press.press(u"splitCandidate"_s));
    // Pressing a split candidate in the menu must turn split view on. Exit Split View below must
    // turn it off again.
    EXPECT_TRUE(m_press.waitFor([&] { return m_main.workspace()->isSplitActive(); }, u"the split"_s));
    m_press.check(u"split menu › session"_s);
    ASSERT_TRUE(m_press.pressOpening(u"splitMenu"_s) && m_press.press(u"exitSplitEntry"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return !m_main.workspace()->isSplitActive(); }, u"the split to end"_s));
    m_press.check(u"split menu › Exit Split View"_s);
}
