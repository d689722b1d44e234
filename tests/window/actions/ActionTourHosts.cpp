// The tour's steps that start in the host list: the theme in Settings, the
// + menu, a host's menu, its tmux sessions and its tunnels.

#include "ActionTour.h"

#include "app/TerminalWorkspaceModel.h"
#include "stores/HostStore.h"
#include "support/ReservedLoopbackPort.h"
#include "theme/OttavTheme.h"

#include <QQuickItem>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Drives the host list from its first screen: the theme in Settings, adding and importing hosts
// through +, a host's menu, the tmux sessions shown under a host, and the tunnels sheet. Each
// result is checked in the app's stores, the stored defaults or the test sshd, and not only on
// screen. hostMenu calls tmuxSessionMenus and tunnelsSheet partway through, and each expects the
// view that hostMenu has just opened. hostMenu renames "build" to "build-renamed", and its later
// menu choices and the final delete use that name. connectFromHostMenu and tmuxSessionMenus store
// the session IDs, m_sessionID and m_tmuxSessionID, that other steps reopen through showSession.
std::optional<Host> savedHost(HostStore *store, const QString &name)
{
    for (const Host &host : store->hosts()) {
        if (host.name == name)
            return host;
    }
    return std::nullopt;
}

// Whether an SSH server answers on the loopback port: what a tunnel to the
// test sshd carries.
bool answersSsh(int port)
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, quint16(port));
    // An SSH server sends its "SSH-" banner before the client says anything, so only reading is
    // needed. Connecting waits up to 1 s and reading up to 2 s. A refused or silent port returns
    // false, which is what the stop checks wait for.
    return socket.waitForConnected(1000) && socket.waitForReadyRead(2000) && socket.readAll().startsWith("SSH-");
}

} // namespace

void ActionTour::switchTheme()
{
    ASSERT_TRUE(showHosts());
    ASSERT_TRUE(m_press.pressOpening(u"settingsButton"_s));
    // The lambda gives nullptr while the theme picker is not shown. Otherwise it gives the
    // picker's pickerBox child, whose press opens the list of themes.
    ASSERT_TRUE(m_press.pressOpening([&] {
        QQuickItem *picker = m_press.shown(u"themePicker"_s);
        return picker ? ShownMainWindow::childOf(picker, u"pickerBox"_s) : nullptr;
    }));
    // The entry pressed is the test parameter's themeTitle. The wait below compares the stored
    // value with the parameter's theme.
    ASSERT_TRUE(m_press.pressEntry(QString::fromLatin1(GetParam().themeTitle)));
    EXPECT_TRUE(m_press.waitFor(
        [&] { return m_defaults->string(OttavTheme::settingsKey()) == QString::fromLatin1(GetParam().theme); },
        u"the theme to be stored"_s));
    m_press.check(u"Settings › theme"_s);
    // Zero open popups means the Settings sheet has closed.
    ASSERT_TRUE(m_press.press(u"settingsDoneButton"_s) && m_press.waitForPopups(0));
}

void ActionTour::addMenu()
{
    ASSERT_TRUE(showHosts());
    ASSERT_TRUE(m_press.pressOpening(u"addHostButton"_s) && m_press.pressEntry(u"New Host"_s));
    // These fields fill a minimal host: a name, the loopback address and a user name.
    for (const auto &[field, text] : {std::pair{u"nameField"_s, u"added"_s}, std::pair{u"hostnameField"_s, u"127.0.0.1"_s},
                                      std::pair{u"usernameField"_s, u"tour"_s}})
        ASSERT_TRUE(m_press.fill(field, text));
    // Saved with a password: a host that signs in with its own key needs one.
    ASSERT_TRUE(m_press.pressOpening([&] {
        QQuickItem *picker = m_press.shown(u"authMethodPicker"_s);
        return picker ? ShownMainWindow::childOf(picker, u"pickerBox"_s) : nullptr;
    }));
    ASSERT_TRUE(m_press.pressEntry(u"Password"_s));
    m_press.check(u"+ › New Host"_s);
    ASSERT_TRUE(m_press.press(u"saveButton"_s) && m_press.waitForPopups(0));
    // The host is looked up in the HostStore by name rather than in the list on screen.
    EXPECT_TRUE(m_press.waitFor([&] { return savedHost(m_app->hostStore(), u"added"_s).has_value(); },
                                u"the new host to be saved"_s));
    m_press.check(u"+ › New Host › Save"_s);

    // Importing reads hosts.conf from the test home folder, entered as a typed path.
    ASSERT_TRUE(m_press.pressOpening(u"addHostButton"_s) && m_press.pressEntry(u"Import SSH Config\u2026"_s));
    ASSERT_TRUE(enterPath(m_home.filePath(u"hosts.conf"_s)));
    ASSERT_TRUE(m_press.shown(u"sshConfigImportView"_s));
    m_press.check(u"+ › Import SSH Config"_s);
    // The preview opens at its top, on the file's summary, once its header
    // has its height (the same in two frames).
    QQuickItem *preview = m_press.shown(u"importPreview"_s);
    ASSERT_TRUE(preview);
    // headerHeight holds the height seen in the previous round of the wait.
    qreal headerHeight = -1;
    ASSERT_TRUE(m_press.waitFor(
        [&] {
            m_main.renderFrame();
            const auto *header = preview->property("headerItem").value<QQuickItem *>();
            const qreal now = header ? header->height() : -1;
            // std::exchange stores the new height and returns the old one. Heights 0, 48, 48 end
            // the wait on the third frame, the first one that repeats.
            return std::exchange(headerHeight, now) == now;
        },
        u"the preview's header to keep its height"_s));
    // On failure the message prints where the view was scrolled and where its top lies, which is
    // originY minus topMargin.
    EXPECT_TRUE(preview->property("atYBeginning").toBool())
        << "opened scrolled to " << preview->property("contentY").toReal() << ", its top at "
        << preview->property("originY").toReal() - preview->property("topMargin").toReal();
    ASSERT_TRUE(m_press.pressOpening(u"importButton"_s));
    m_press.check(u"+ › Import SSH Config › Import"_s);
    // Done on the summary closes every popup, and the store must then hold the host named
    // "imported".
    ASSERT_TRUE(m_press.press(u"summaryButton"_s) && m_press.waitForPopups(0));
    EXPECT_TRUE(savedHost(m_app->hostStore(), u"imported"_s).has_value()) << "the config's host was not imported";
    m_press.check(u"+ › Import SSH Config › Import › Done"_s);
}

void ActionTour::hostMenu()
{
    ASSERT_TRUE(showHosts());
    // Every choice starts from the plain host list, with all popups closed.
    const auto choose = [&](const QString &host, const QString &entry) {
        m_press.closeDownTo(0);
        // On the host's own line: the sessions listed under it have menus
        // of their own.
        return m_press.openMenu(u"hostName"_s, "text", host) && m_press.pressEntry(entry);
    };
    ASSERT_TRUE(choose(u"build"_s, u"Show Sessions"_s) && m_press.shown(u"tmuxSessionsView"_s));
    m_press.check(u"host menu › Show Sessions"_s);
    tmuxSessionMenus();
    // Attaching inside tmuxSessionMenus switched to a session, so the host list is shown again
    // before the next choice.
    ASSERT_TRUE(showHosts());
    ASSERT_TRUE(choose(u"build"_s, u"Hide Sessions"_s));
    // The sessions count as hidden once no item named tmuxSessionsView remains.
    EXPECT_TRUE(m_press.waitFor([&] { return m_main.items(u"tmuxSessionsView"_s).isEmpty(); },
                                u"the sessions to hide"_s));

    ASSERT_TRUE(choose(u"build"_s, u"Edit Connection"_s));
    ASSERT_TRUE(m_press.fill(u"nameField"_s, u"build-renamed"_s));
    ASSERT_TRUE(m_press.press(u"saveButton"_s) && m_press.waitForPopups(0));
    EXPECT_TRUE(m_press.waitFor([&] { return savedHost(m_app->hostStore(), u"build-renamed"_s).has_value(); },
                                u"the changed name to be saved"_s));
    m_press.check(u"host menu › Edit Connection › Save"_s);

    ASSERT_TRUE(choose(u"build-renamed"_s, u"Mark as Favorite"_s));
    // This dereferences the optional, so it relies on the rename above having been saved.
    EXPECT_TRUE(m_press.waitFor([&] { return savedHost(m_app->hostStore(), u"build-renamed"_s)->favorite; },
                                u"the host to be a favorite"_s));

    // Browse Files must connect, and at least one file row must be shown.
    ASSERT_TRUE(choose(u"build-renamed"_s, u"Browse Files"_s) && browserConnects());
    EXPECT_TRUE(m_press.shown(u"fileRow"_s));
    m_press.check(u"host menu › Browse Files"_s);
    ASSERT_TRUE(m_press.press(u"browserDoneButton"_s) && m_press.waitForPopups(0));

    ASSERT_TRUE(choose(u"build-renamed"_s, u"Tunnels\u2026"_s));
    tunnelsSheet();
    // Closes the tunnels sheet and anything left over from it before the host is deleted.
    m_press.closeDownTo(0);

    ASSERT_TRUE(choose(u"build-renamed"_s, u"Delete"_s));
    m_press.check(u"host menu › Delete › Delete \u201Cbuild-renamed\u201D?"_s);
    ASSERT_TRUE(answerAlert(u"confirmDeleteHostButton"_s));
    // Deleted means HostStore no longer has a host named "build-renamed".
    EXPECT_TRUE(m_press.waitFor([&] { return !savedHost(m_app->hostStore(), u"build-renamed"_s); },
                                u"the host to be deleted"_s));
    m_press.check(u"host menu › Delete"_s);

}

void ActionTour::connectFromHostMenu()
{
    ASSERT_TRUE(showHosts());
    // The host row is found by its "name" property, "web", and its menu's Connect is pressed.
    ASSERT_TRUE(m_press.openMenu(u"hostEntry"_s, "name", u"web"_s) && m_press.pressEntry(u"Connect"_s));
    // Both parts are needed: the workspace must have left the host list, and a screen model must
    // exist before its status can be read.
    ASSERT_TRUE(m_press.waitFor([&] { return !m_main.workspace()->isHostsSelected() && screenModel(); },
                                u"the session to show"_s));
    ASSERT_TRUE(m_press.waitFor([&] { return screenModel()->property("status") == u"connected"_s; },
                                u"the session to connect"_s, connectTimeoutMs));
    // The connected session is remembered so that later steps can return to it with showSession.
    m_sessionID = m_main.workspace()->selectedSessionID();
    m_press.check(u"host menu › Connect"_s);
}

void ActionTour::tmuxSessionMenus()
{
    const auto choose = [&](const QString &session, const QString &entry) {
        if (!m_press.openMenu(u"sessionName"_s, "text", session))
            return false;
        // The session's menu only: the host row under it keeps its own
        // menu closed.
        EXPECT_EQ(m_press.openPopups(), 1) << "a right click on a session opened its host's menu too";
        return m_press.pressEntry(entry);
    };
    const auto hasSession = [&](const QString &session) {
        // tmux lists one session name per line. A failed call gives an empty string, so no session
        // is found.
        return sshd().tmux({u"list-sessions"_s, u"-F"_s, u"#S"_s}).value_or(QString()).split(u'\n').contains(session);
    };
    // As a person does, the next press waits until the panel is done with
    // the change and lists the sessions as they are now: its rows move
    // meanwhile.
    const auto listsAgain = [&](const QString &session, bool listed) {
        QQuickItem *panel = m_press.shown(u"tmuxSessionsView"_s);
        return panel && m_press.waitFor(
            [&] {
                const QList<QQuickItem *> names = ShownMainWindow::itemsNamed(panel, u"sessionName"_s);
                const bool shown = std::any_of(names.cbegin(), names.cend(),
                                               [&](QQuickItem *name) { return name->property("text") == session; });
                // A row must be shown or absent as asked, and the panel's model must no longer
                // report isBusy.
                return shown == listed && !panel->property("model").value<QObject *>()->property("isBusy").toBool();
            },
            u"the sessions listed again"_s);
    };
    // The session "scratch" is renamed to "renamed". The result is checked first in tmux on the
    // server, then in the panel.
    ASSERT_TRUE(choose(u"scratch"_s, u"Rename"_s));
    ASSERT_TRUE(m_press.fill(u"renameField"_s, u"renamed"_s));
    m_press.check(u"tmux menu › Rename"_s);
    ASSERT_TRUE(answerAlert(u"renameButton"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return hasSession(u"renamed"_s); }, u"the tmux session renamed"_s));
    ASSERT_TRUE(listsAgain(u"renamed"_s, true));

    ASSERT_TRUE(choose(u"renamed"_s, u"Delete Session"_s));
    m_press.check(u"tmux menu › Delete Session"_s);
    ASSERT_TRUE(answerAlert(u"confirmDeleteButton"_s));
    // Deleting is checked the same way: the session is gone from tmux, and then the panel lists it
    // no more.
    EXPECT_TRUE(m_press.waitFor([&] { return !hasSession(u"renamed"_s); }, u"the tmux session deleted"_s));
    ASSERT_TRUE(listsAgain(u"renamed"_s, false));

    ASSERT_TRUE(choose(u"tour"_s, u"Attach"_s));
    ASSERT_TRUE(m_press.waitFor([&] { return !m_main.workspace()->isHostsSelected() && screenModel(); },
                                u"the attached session to show"_s));
    // The attached session's ID is kept for tmuxPaletteActions.
    m_tmuxSessionID = m_main.workspace()->selectedSessionID();
    EXPECT_TRUE(m_press.waitFor(
        [&] { return sshd().tmux({u"list-clients"_s, u"-t"_s, u"tour"_s}).value_or(QString()).contains(u"tour"_s); },
        u"a client attached to tmux session tour"_s, connectTimeoutMs));
    m_press.check(u"tmux menu › Attach"_s);
}

void ActionTour::tunnelsSheet()
{
    // The tunnel maps a free local port to the test sshd's port on 127.0.0.1. The local port then
    // answers with sshd's banner only while the tunnel carries traffic.
    const int port = ReservedLoopbackPort::freePort();
    for (const auto &[field, text] : {std::pair{u"localPortField"_s, QString::number(port)},
                                      std::pair{u"remoteHostField"_s, u"127.0.0.1"_s},
                                      std::pair{u"remotePortField"_s, QString::number(sshd().port())}})
        ASSERT_TRUE(m_press.fill(field, text));
    ASSERT_TRUE(m_press.press(u"startAdHocButton"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return answersSsh(port); }, u"the tunnel to carry SSH"_s, connectTimeoutMs));
    m_press.check(u"Tunnels › Start"_s);
    ASSERT_TRUE(m_press.press(u"stopAllButton"_s));
    // After Stop All, the same local port must stop answering.
    EXPECT_TRUE(m_press.waitFor([&] { return !answersSsh(port); }, u"the tunnel to stop"_s));

    ASSERT_TRUE(m_press.pressOpening(u"saveCurrentButton"_s) && m_press.fill(u"nameField"_s, u"tour tunnel"_s));
    // One popup left means the save form closed and the tunnels sheet remains.
    ASSERT_TRUE(m_press.press(u"saveButton"_s) && m_press.waitForPopups(1));
    m_press.check(u"Tunnels › Save Current"_s);
    const auto choose = [&](const QString &entry) {
        // The profile's menu is opened on the first shown profileEntry. There is a single saved
        // profile here.
        return m_press.openMenu([&] { return m_press.shown(u"profileEntry"_s); }) && m_press.pressEntry(entry);
    };
    ASSERT_TRUE(choose(u"Start Tunnel"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return answersSsh(port); }, u"the saved tunnel to carry SSH"_s, connectTimeoutMs));
    ASSERT_TRUE(m_press.press(u"stopAllButton"_s));
    // The rows are made anew when a tunnel's state changes, and a menu
    // open on one goes with it: the stop is let finish first.
    EXPECT_TRUE(m_press.waitFor(
        [&] {
            QQuickItem *profile = ShownMainWindow::childOf(m_press.topLayer(), u"profileEntry"_s);
            // The row is looked up again on each round, because the rows are rebuilt.
            return !answersSsh(port) && profile
                && !profile->property("modelData").toMap().value(u"isListening"_s).toBool();
        },
        u"the saved tunnel to stop"_s));
    // Edit opens the profile's form, and the rename is checked on the profile name shown in the
    // sheet.
    ASSERT_TRUE(choose(u"Edit"_s) && m_press.fill(u"nameField"_s, u"tour tunnel 2"_s));
    ASSERT_TRUE(m_press.press(u"saveButton"_s) && m_press.waitForPopups(1));
    EXPECT_TRUE(m_press.waitFor(
        [&] {
            QQuickItem *name = ShownMainWindow::childOf(m_press.topLayer(), u"profileName"_s);
            return name && name->property("text") == u"tour tunnel 2"_s;
        },
        u"the edited profile's name"_s));
    ASSERT_TRUE(choose(u"Delete"_s));
    // The empty-list label shows once the only profile has been deleted.
    EXPECT_TRUE(m_press.shown(u"noProfilesLabel"_s));
    m_press.check(u"Tunnels › profile menu"_s);
    ASSERT_TRUE(m_press.press(u"doneButton"_s) && m_press.waitForPopups(0));
}
