/*
 * Sets up the action tour and holds the helpers its steps share. SetUp points HOME at a temporary
 * folder, seeds local and served files, adds two hosts carrying the sshd's host key fingerprint,
 * starts two tmux sessions, then shows the window at the parameter's size and theme. The helpers
 * press, fill and type through PressedWindow, then wait on the workspace or a screen model for the
 * effect. Terminal and screen lookups follow the workspace's selected session to its pane, and
 * file browser lookups take the last visible browser screen.
 */
#include "ActionTour.h"

#include "app/TerminalWorkspaceModel.h"
#include "secrets/KeychainSecrets.h"
#include "snippets/SnippetStore.h"
#include "stores/HostStore.h"
#include "support/SshdHosts.h"
#include "support/TestFiles.h"
#include "support/terminal/SnippetFixtures.h"
#include "terminal/SSHTerminalView.h"
#include "theme/OttavTheme.h"
#include "window/support/RealWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;

void ActionTour::SetUp()
{
    SshdTestSuite::SetUp();
    // When the base setup skipped the suite nothing here may run; TearDown makes the same check
    // before undoing anything.
    if (IsSkipped())
        return;
    ASSERT_TRUE(m_served.isValid() && m_home.isValid());
    // The old HOME is kept so TearDown can put it back, since the file dialogs open in HOME.
    m_previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home.path()));
    ASSERT_TRUE(writeLocalFile(m_home.filePath(u"typed.txt"_s), "typed upload\n"));
    ASSERT_TRUE(writeLocalFile(m_home.filePath(u"clicked.txt"_s), "clicked upload\n"));
    ASSERT_TRUE(writeLocalFile(m_home.filePath(u"hosts.conf"_s), "Host imported\n  HostName 127.0.0.1\n  User tour\n"));
    ASSERT_TRUE(makeLocalFolder(m_home.filePath(u"Pictures"_s)));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(m_home.filePath(u"Pictures/tour.png"_s)));
    for (const QString &name : {u"notes.txt"_s, u"report.csv"_s, u"old.log"_s})
        ASSERT_TRUE(writeLocalFile(m_served.filePath(name), name.toUtf8() + " as served\n"));

    // Each host gets the sshd's host key fingerprint saved under its own account before it is
    // added to the host store.
    for (const Host &host : {accountKeyHost(1, u"web"_s, sshd()), accountKeyHost(2, u"build"_s, sshd())}) {
        KeychainSecrets::save(sshd().hostKeyFingerprint(),
                              KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
        m_app->hostStore()->upsert(host);
    }
    m_app->snippetStore()->upsert(testSnippet(1, u"stale snippet"_s, u"true"_s));
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"tour"_s}));
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"scratch"_s}));

    // The theme setting is written before the window is shown, so the window opens in the
    // parameter's start theme.
    m_defaults->set(OttavTheme::settingsKey(), QString::fromLatin1(GetParam().startTheme));
    ASSERT_TRUE(RealWindow::show(m_main, GetParam().size));
}

void ActionTour::TearDown()
{
    if (IsSkipped())
        return;
    // Ends every tmux session the tour started; its result is ignored.
    std::ignore = sshd().tmux({u"kill-server"_s});
    qputenv("HOME", m_previousHome);
}

bool ActionTour::showHosts()
{
    // Pressing the tab is skipped when the hosts are already in front.
    if (m_main.workspace()->isHostsSelected())
        return true;
    return m_press.press(m_press.shown(u"hostsTab"_s))
        && m_press.waitFor([&] { return m_main.workspace()->isHostsSelected(); }, u"the hosts"_s);
}

bool ActionTour::showSession(const QString &sessionID)
{
    // An empty ID is reported as a non-fatal failure and the step gets false rather than a press
    // on nothing.
    if (sessionID.isEmpty()) {
        ADD_FAILURE() << "the session this step needs was never opened";
        return false;
    }
    // Both checks are needed: a session can stay selected while the hosts tab is in front.
    if (m_main.workspace()->selectedSessionID() == sessionID && !m_main.workspace()->isHostsSelected())
        return true;
    // The lambda looks the chip up again for each press, giving null when the chip is not shown;
    // only the wait below decides the result.
    m_press.press([&] {
        QQuickItem *chip = m_press.shownWith(u"sessionChip"_s, "sessionID", sessionID);
        return chip ? ShownMainWindow::childOf(chip, u"chipSelectButton"_s) : nullptr;
    });
    return m_press.waitFor([&] { return m_main.workspace()->selectedSessionID() == sessionID; },
                           u"session %1 in front"_s.arg(sessionID));
}

QObject *ActionTour::screenModel() const
{
    // The pane whose sessionID matches the selected session gives the screen model; null when no
    // pane matches.
    for (QQuickItem *pane : m_main.items(u"sessionPane"_s)) {
        if (pane->property("sessionID").toString() == m_main.workspace()->selectedSessionID())
            return ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
    }
    return nullptr;
}

SSHTerminalView *ActionTour::terminal() const
{
    for (QQuickItem *pane : m_main.items(u"sessionPane"_s)) {
        if (pane->property("sessionID").toString() == m_main.workspace()->selectedSessionID())
            return ShownMainWindow::terminalIn(pane);
    }
    return nullptr;
}

QString ActionTour::screenText() const
{
    SSHTerminalView *view = terminal();
    QString text;
    // A null view leaves the text empty; otherwise each emulator row adds one line, so 24 rows
    // give 24 newline-ended lines.
    for (int row = 0; view && row < view->emulator()->rows(); ++row)
        text += view->emulator()->screenLine(row).text() + u'\n';
    return text;
}

bool ActionTour::openClipboardMenu()
{
    // Closing popups down to none first keeps an earlier menu from covering the button.
    m_press.closeDownTo(0);
    return m_press.pressOpening(u"clipboardMenuButton"_s);
}

bool ActionTour::chooseInClipboardMenu(const QString &entry)
{
    return openClipboardMenu() && m_press.pressEntry(entry);
}

bool ActionTour::chooseInPalette(const QString &rowId, const QString &search)
{
    m_press.closeDownTo(0);
    // The chain stops at the first step that fails; success needs the palette to report it is no
    // longer showing.
    return m_press.pressOpening(u"commandPaletteButton"_s) && m_press.fill(u"paletteSearchField"_s, search)
        && m_press.press(u"paletteRow_"_s + rowId)
        && m_press.waitFor([&] { return !screenModel()->property("showingCommandPalette").toBool(); },
                           u"the palette to close"_s);
}

bool ActionTour::answerAlert(const QString &button)
{
    // The popup count is taken before the press: with 2 open, the alert counts as answered once 1
    // or fewer remain.
    const int before = m_press.openPopups();
    return m_press.press(button) && m_press.waitFor([&] { return m_press.openPopups() < before; },
                                                    u"the alert to close after %1"_s.arg(button));
}

bool ActionTour::enterPath(const QString &path)
{
    return m_press.fill(u"fileDialogNameField"_s, path) && m_press.key(u"Return"_s);
}

bool ActionTour::pickClicked(const QString &name)
{
    return m_press.press([&] { return m_press.shownWith(u"fileDialogRow"_s, "name", name); })
        && m_press.press(u"fileDialogAcceptButton"_s);
}

bool ActionTour::servedHolds(const QString &name, const QByteArray &contents)
{
    // Given the connect time-out, 30000 ms, because the file reaches the server through an SSH
    // connection.
    return m_press.waitFor([&] { return fileContents(m_served.filePath(name)) == contents; },
                           u"%1 on the server"_s.arg(name), connectTimeoutMs);
}

bool ActionTour::openFileBrowser()
{
    return chooseInClipboardMenu(u"Browse Remote Files\u2026"_s) && browserConnects();
}

bool ActionTour::browserConnects()
{
    return m_press.waitFor(
        [&] {
            // The browser may not be shown yet, so null keeps the wait polling instead of failing.
            const QQuickItem *shown = browser();
            return shown && shown->property("connected").toBool();
        },
        u"the file browser to connect"_s, connectTimeoutMs);
}

QQuickItem *ActionTour::browser() const
{
    QQuickItem *shown = nullptr;
    // The last visible screen in the list wins; null when none is visible.
    for (QQuickItem *candidate : m_main.items(u"sftpBrowserScreen"_s)) {
        if (candidate->isVisible())
            shown = candidate;
    }
    return shown;
}

QObject *ActionTour::filesModel() const
{
    QQuickItem *screen = browser();
    return screen ? screen->property("screenModel").value<QObject *>() : nullptr;
}
