#include "RealMainWindow.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspace.h"
#include "common/UuidText.h"
#include "app/TerminalWorkspaceModel.h"
#include "stores/HostStore.h"
#include "terminal/SSHTerminalView.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The host list at desktop width from the keyboard alone, on the X
// server's keyboard: from the search field into the hosts, a ring around
// the host that has the keyboard, and its session and menu opened by keys.
class RealWindowHostListKeys : public RealMainWindow
{
protected:
    QSize windowSize() const override { return {1280, 800}; }

    void SetUp() override
    {
        RealMainWindow::SetUp();
        if (IsSkipped())
            return;
        for (uint number = 1; number <= 3; ++number)
            m_app->hostStore()->upsert(trustedHost(number, u"host-%1"_s.arg(number)));
    }

    // The name of the host whose row shows the focus ring, once exactly one
    // does; empty when none does.
    QString ringedHost() const
    {
        QString ringed;
        const bool one = QTest::qWaitFor([&] {
            QStringList shown;
            for (QQuickItem *row : m_main.items(u"hostEntry"_s)) {
                if (QQuickItem *ring = ShownMainWindow::childOf(row, u"hostFocusRing"_s); ring && ring->isVisible())
                    shown << row->property("name").toString();
            }
            ringed = shown.value(0);
            return shown.size() == 1;
        }, screenTimeoutMs);
        return one ? ringed : QString();
    }

    QString openPopupNames() const { return WindowLayers::openPopupNames(m_main.window()); }

    QQuickItem *focused() const { return m_main.window()->activeFocusItem(); }
    // Presses the key and waits until the keyboard has moved; the item that
    // has it then, or null (with a test failure) when it stayed.
    QQuickItem *moveBy(const QString &key)
    {
        QQuickItem *before = focused();
        EXPECT_TRUE(RealWindow::key(key));
        const bool moved = QTest::qWaitFor([&] { return focused() && focused() != before; }, screenTimeoutMs);
        EXPECT_TRUE(moved) << key.toStdString() << " left the keyboard on " << describe(before).toStdString();
        return moved ? focused() : nullptr;
    }
    static QString describe(QQuickItem *item)
    {
        if (!item)
            return u"nothing"_s;
        return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
    }
    // The stops that `key` leads through from the search field until it
    // comes back there: the window's whole round one way.
    QList<QQuickItem *> roundFromSearch(const QString &key)
    {
        QList<QQuickItem *> stops;
        for (int press = 0; press < 60; ++press) {
            QQuickItem *stop = moveBy(key);
            if (!stop || stop->objectName() == u"searchField"_s)
                return stops;
            stops << stop;
        }
        ADD_FAILURE() << key.toStdString() << " never came back to the search";
        return stops;
    }
    static QStringList described(const QList<QQuickItem *> &stops)
    {
        QStringList names;
        for (QQuickItem *stop : stops)
            names << describe(stop);
        return names;
    }
};

TEST_F(RealWindowHostListKeys, AHostIsReachedOpenedAndItsMenuShownByKeys)
{
    QQuickItem *search = m_main.shown(u"searchField"_s);
    ASSERT_TRUE(xclick(search));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));

    // Tab and Down both lead from the search field to the first host.
    for (const QString &into : {u"Tab"_s, u"Down"_s}) {
        SCOPED_TRACE(into.toStdString());
        ASSERT_TRUE(RealWindow::key(into));
        EXPECT_EQ(ringedHost().toStdString(), "host-1");
        ASSERT_TRUE(RealWindow::key(u"Up"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); })) << "Up did not lead back to the search";
    }

    ASSERT_TRUE(RealWindow::key(u"Down"_s) && RealWindow::key(u"Down"_s));
    EXPECT_EQ(ringedHost().toStdString(), "host-2");
    for (const QString &menuKey : {u"Menu"_s, u"shift+F10"_s}) {
        SCOPED_TRACE(menuKey.toStdString());
        ASSERT_TRUE(RealWindow::key(menuKey));
        ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames() == u"hostContextMenu"_s; }, screenTimeoutMs))
            << openPopupNames().toStdString();
        ASSERT_TRUE(RealWindow::key(u"Escape"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames().isEmpty(); }, screenTimeoutMs));
        EXPECT_EQ(ringedHost().toStdString(), "host-2") << "the menu took the keyboard away from the list";
    }

    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_main.workspace()->isHostsSelected(); }, screenTimeoutMs))
        << "Return opened no session";
    const QList<ActiveTerminalSession> &sessions = m_main.workspace()->workspace().sessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().host.name.toStdString(), "host-2");
}

// The display-mode segments in the list's header never keep the keyboard
// from the hosts. Tab and Shift+Tab each walk the window's whole round, the
// one the reverse of the other, through the hosts and both segments; the
// arrows lead from a segment to the hosts and the search; and after Shift+Tab
// or a click away from a segment, Down and Tab from the search still lead to
// a host, which shows its ring.
TEST_F(RealWindowHostListKeys, TabShiftTabAndArrowsAlwaysComeBackToTheHosts)
{
    QQuickItem *search = m_main.shown(u"searchField"_s);
    ASSERT_TRUE(xclick(search));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
    const QStringList segments{u"displayMode_organized"_s, u"displayMode_recent"_s};
    const auto isSegment = [&](QQuickItem *item, int index) {
        return item && item->objectName() == segments.value(index) && item->property("visualFocus").toBool();
    };

    // The walk that lost the hosts: into them, on to a segment, and back.
    ASSERT_TRUE(RealWindow::key(u"Down"_s));
    EXPECT_EQ(ringedHost().toStdString(), "host-1");
    EXPECT_TRUE(isSegment(moveBy(u"Tab"_s), 0)) << describe(focused()).toStdString();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(moveBy(u"shift+Tab"_s));
    EXPECT_EQ(ringedHost().toStdString(), "host-1") << "Shift+Tab did not go back the way Tab came";
    EXPECT_EQ(moveBy(u"shift+Tab"_s), search);
    for (const QString &into : {u"Down"_s, u"Tab"_s}) {
        SCOPED_TRACE(into.toStdString());
        ASSERT_TRUE(moveBy(into));
        EXPECT_EQ(ringedHost().toStdString(), "host-1");
        ASSERT_EQ(moveBy(u"Up"_s), search);
    }

    // A segment left by a click, and by each arrow.
    ASSERT_TRUE(moveBy(u"Tab"_s) && isSegment(moveBy(u"Tab"_s), 0));
    ASSERT_TRUE(xclick(search) && QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
    ASSERT_TRUE(moveBy(u"Down"_s));
    EXPECT_EQ(ringedHost().toStdString(), "host-1") << "Down from the search after a click away from a segment";
    EXPECT_TRUE(isSegment(moveBy(u"Tab"_s), 0));
    EXPECT_TRUE(isSegment(moveBy(u"Right"_s), 1));
    EXPECT_TRUE(isSegment(moveBy(u"Left"_s), 0));
    EXPECT_EQ(moveBy(u"Up"_s), search);
    ASSERT_TRUE(moveBy(u"Tab"_s) && isSegment(moveBy(u"Tab"_s), 0));
    ASSERT_TRUE(moveBy(u"Down"_s));
    EXPECT_EQ(ringedHost().toStdString(), "host-1") << "Down from a segment";
    ASSERT_EQ(moveBy(u"Up"_s), search);
    ASSERT_FALSE(HasFailure());

    // The whole round, both ways.
    const QList<QQuickItem *> forward = roundFromSearch(u"Tab"_s);
    ASSERT_FALSE(HasFailure()) << described(forward).join(u", "_s).toStdString();
    QList<QQuickItem *> backward = roundFromSearch(u"shift+Tab"_s);
    ASSERT_FALSE(HasFailure()) << described(backward).join(u", "_s).toStdString();
    std::reverse(backward.begin(), backward.end());
    EXPECT_TRUE(backward == forward) << "Tab: " << described(forward).join(u", "_s).toStdString()
                                     << "\nShift+Tab, reversed: " << described(backward).join(u", "_s).toStdString();
    const QStringList names = described(forward);
    EXPECT_EQ(names.value(0).toStdString(), "hostEntry") << names.join(u", "_s).toStdString();
    EXPECT_EQ(names.count(segments.at(0)) + names.count(segments.at(1)), 2) << names.join(u", "_s).toStdString();
}

// Picking Recent or Organized by keyboard (an arrow, then Space or Return)
// leaves the keyboard, with its ring, on the segment: the rows made anew
// take none of it, and a Return after the pick opens no session.
TEST_F(RealWindowHostListKeys, PickingADisplayModeByKeyboardKeepsTheKeyboardThere)
{
    QQuickItem *search = m_main.shown(u"searchField"_s);
    ASSERT_TRUE(xclick(search));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
    QObject *hosts = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    ASSERT_TRUE(hosts);
    ASSERT_TRUE(moveBy(u"Tab"_s) && moveBy(u"Tab"_s));
    const struct
    {
        QString arrow;
        QString pick;
        QString mode;
    } picks[] = {{u"Right"_s, u"space"_s, u"recent"_s}, {u"Left"_s, u"Return"_s, u"organized"_s}};
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.mode.toStdString());
        QQuickItem *segment = moveBy(pick.arrow);
        ASSERT_TRUE(segment && segment->objectName() == u"displayMode_"_s + pick.mode) << describe(segment).toStdString();
        ASSERT_TRUE(RealWindow::key(pick.pick));
        ASSERT_TRUE(QTest::qWaitFor([&] { return hosts->property("displayMode").toString() == pick.mode; },
                                    screenTimeoutMs));
        EXPECT_EQ(describe(focused()), describe(segment));
        EXPECT_TRUE(segment->property("visualFocus").toBool());
        ASSERT_TRUE(RealWindow::key(u"Return"_s));
    }
    // Up goes on to the search once the last Return has been taken.
    EXPECT_EQ(moveBy(u"Up"_s), search);
    EXPECT_TRUE(m_main.workspace()->workspace().sessions().isEmpty()) << "Return after a pick opened a session";
}

// With a search that shows no host, Shift+Tab leads from a display mode
// back to the search, and typing there (Backspace too) goes on with the
// search, which takes the keyboard.
TEST_F(RealWindowHostListKeys, ASearchThatShowsNoHostKeepsTheKeyboardInReach)
{
    QQuickItem *search = m_main.shown(u"searchField"_s);
    ASSERT_TRUE(xclick(search));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
    ASSERT_TRUE(RealWindow::type(u"zzz"_s));
    QObject *hosts = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosts->property("searchText").toString() == u"zzz"_s; }));
    const struct
    {
        const char *key;
        QString searchAfter;
    } keys[] = {{"shift+Tab", u"zzz"_s}, {"q", u"zzzq"_s}, {"BackSpace", u"zzz"_s}};
    for (const auto &press : keys) {
        SCOPED_TRACE(press.key);
        QQuickItem *segment = moveBy(u"Tab"_s);
        ASSERT_TRUE(segment && segment->objectName() == u"displayMode_organized"_s) << describe(segment).toStdString();
        EXPECT_EQ(moveBy(QString::fromLatin1(press.key)), search);
        EXPECT_TRUE(QTest::qWaitFor([&] { return hosts->property("searchText").toString() == press.searchAfter; }))
            << hosts->property("searchText").toString().toStdString();
    }
}

// An import by keys that brings no host in (they are saved already): the
// import turns its button off while it runs, yet once its outcome is read
// the keyboard is back on the button, with its ring.
TEST_F(RealWindowHostListKeys, TheKeyboardComesBackToImportAfterItsOutcome)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile config(folder.filePath(u"config"_s));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly) && config.write("Host host-1\n  HostName 127.0.0.1\n") > 0);
    config.close();
    QMetaObject::invokeMethod(m_main.item(u"hostListView"_s), "openSSHConfigPicker");
    QQuickItem *name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (name = m_main.item(u"fileDialogNameField"_s)) && name->isVisible(); },
                                screenTimeoutMs));
    name->forceActiveFocus();
    ASSERT_TRUE(RealWindow::type(config.fileName()) && RealWindow::key(u"Return"_s));
    QQuickItem *import = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        import = m_main.item(u"importButton"_s);
        return import && import->isVisible() && import->isEnabled() && openPopupNames() == u"sshConfigImportSheet"_s;
    }, screenTimeoutMs)) << openPopupNames().toStdString();
    import->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames().endsWith(u"summaryAlert"_s); }, screenTimeoutMs))
        << openPopupNames().toStdString();
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames() == u"sshConfigImportSheet"_s; }, screenTimeoutMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return import->hasActiveFocus(); }, screenTimeoutMs))
        << "the keyboard is on " << describe(focused()).toStdString();
    EXPECT_TRUE(import->property("visualFocus").toBool());
}

} // namespace

namespace {

// The host list by keys with a session of the test's sshd: the keyboard
// comes back to the list when the last session ends, and a sheet chosen
// from a host's menu shows its ring and gives the keyboard back.
class RealWindowHostListReturns : public RealWindowHostListKeys
{
protected:
    SSHTerminalView *keyboardTerminal() const
    {
        return qobject_cast<SSHTerminalView *>(m_main.window()->activeFocusItem());
    }
    // Waits until the ring is on that host alone, as a key sent to the
    // window has moved it; false when it never comes there.
    bool ringComesTo(const QString &name) const
    {
        return QTest::qWaitFor([&] { return ringedHost() == name; }, screenTimeoutMs);
    }
    // host-2's tmux panel, open with one session, and the keyboard on
    // host-2.
    void showTmuxSessionOfSecondHost()
    {
        sshd().tmux({u"kill-server"_s});
        ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"keys"_s}).has_value());
        QObject *hosts = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
        QMetaObject::invokeMethod(hosts, "toggleSessions",
                                  Q_ARG(QString, UuidText::toString(trustedHost(2, u"host-2"_s).id)));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QQuickItem *attach = m_main.item(u"attachButton"_s);
            return attach && attach->isVisible() && attach->isEnabled();
        }, connectTimeoutMs));
        ringSecondHost();
    }
    // The keyboard on host-2, from the search field by Down.
    void ringSecondHost()
    {
        QQuickItem *search = m_main.shown(u"searchField"_s);
        ASSERT_TRUE(xclick(search));
        ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
        ASSERT_TRUE(RealWindow::key(u"Down"_s) && RealWindow::key(u"Down"_s));
        ASSERT_TRUE(ringComesTo(u"host-2"_s)) << ringedHost().toStdString();
    }
};

} // namespace

// The last session ended by `exit` brings the host list forward with the
// keyboard on the host it was opened from, with its ring; Down moves on.
TEST_F(RealWindowHostListReturns, TheLastSessionsEndGivesTheHostListTheKeyboard)
{
    ringSecondHost();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    SSHTerminalView *terminal = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (terminal = keyboardTerminal()) != nullptr; }, connectTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(terminal).contains(u'$'); }, connectTimeoutMs))
        << screenText(terminal).toStdString();
    ASSERT_TRUE(RealWindow::type(u"exit"_s) && RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.workspace()->workspace().sessions().isEmpty(); },
                                connectTimeoutMs));
    EXPECT_TRUE(m_main.workspace()->isHostsSelected());
    EXPECT_TRUE(ringComesTo(u"host-2"_s)) << ringedHost().toStdString() << ", the keyboard on "
                                          << describe(focused()).toStdString();
    ASSERT_TRUE(RealWindow::key(u"Down"_s));
    EXPECT_TRUE(ringComesTo(u"host-3"_s)) << ringedHost().toStdString();
}

// A tap on the Hosts tab gives the keyboard back to the host it was on
// without a ring, which a key brings; closing the last session by its
// tab's close button, by keys, gives the keyboard to that host, not to the
// control that Tab passed last on its way to the tabs.
TEST_F(RealWindowHostListReturns, TheHostsTabAndATabsCloseButtonLeaveTheKeyboardOnTheHost)
{
    ringSecondHost();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardTerminal() != nullptr; }, connectTimeoutMs));
    // The tab strip slides in with the first session: the tab is pressed
    // where it comes to rest.
    QQuickItem *hostsTab = m_main.shown(u"hostsTab"_s);
    ASSERT_TRUE(RealWindow::waitUntilStill(m_main, hostsTab) && xclick(hostsTab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return describe(focused()) == u"hostEntry"_s; }, screenTimeoutMs))
        << describe(focused()).toStdString();
    const QList<QQuickItem *> rows = m_main.items(u"hostEntry"_s);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](QQuickItem *row) {
        return ShownMainWindow::childOf(row, u"hostFocusRing"_s)->isVisible();
    })) << "a ring after a tap";
    ASSERT_TRUE(RealWindow::key(u"Up"_s) && RealWindow::key(u"Down"_s));
    EXPECT_TRUE(ringComesTo(u"host-2"_s)) << ringedHost().toStdString();

    for (int press = 0; press < 12 && describe(focused()) != u"chipCloseButton"_s; ++press)
        ASSERT_TRUE(moveBy(u"shift+Tab"_s));
    ASSERT_EQ(describe(focused()).toStdString(), "chipCloseButton");
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.workspace()->workspace().sessions().isEmpty(); },
                                connectTimeoutMs));
    EXPECT_TRUE(ringComesTo(u"host-2"_s)) << ringedHost().toStdString() << ", the keyboard on "
                                          << describe(focused()).toStdString();
}

// A host's tmux sessions, shown under it, are reached by keys: Tab leads
// from the host through Refresh, each session's buttons and New session on
// to the display modes and out of the list, each with its ring, and
// Shift+Tab back the same way.
TEST_F(RealWindowHostListReturns, TabReachesEveryButtonOfAHostsTmuxSessions)
{
    showTmuxSessionOfSecondHost();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList stops{u"tmuxRefreshButton"_s,    u"attachButton"_s,          u"renameSessionButton"_s,
                            u"deleteSessionButton"_s,  u"tmuxNewSessionButton"_s,  u"displayMode_organized"_s,
                            u"displayMode_recent"_s};
    for (const QString &stop : stops) {
        QQuickItem *reached = moveBy(u"Tab"_s);
        ASSERT_EQ(describe(reached).toStdString(), stop.toStdString());
        EXPECT_TRUE(reached->property("visualFocus").toBool()) << stop.toStdString();
    }
    // On out of the list, then back into it at the last display mode.
    const QString after = describe(moveBy(u"Tab"_s));
    EXPECT_FALSE(stops.contains(after) || after == u"hostEntry"_s) << after.toStdString();
    EXPECT_EQ(describe(moveBy(u"shift+Tab"_s)).toStdString(), stops.last().toStdString());
    for (qsizetype back = stops.size() - 2; back >= 0; --back)
        ASSERT_EQ(describe(moveBy(u"shift+Tab"_s)).toStdString(), stops.at(back).toStdString());
    ASSERT_TRUE(moveBy(u"shift+Tab"_s));
    EXPECT_TRUE(ringComesTo(u"host-2"_s)) << ringedHost().toStdString();
    sshd().tmux({u"kill-server"_s});
}

// A tmux session's Delete question, closed by Escape, by Return (on its
// Cancel) or by a click on Cancel, gives the keyboard back to Delete, with
// its ring: the next Return asks again and opens no terminal session.
TEST_F(RealWindowHostListReturns, ATmuxSessionsDeleteQuestionGivesTheKeyboardBackToDelete)
{
    showTmuxSessionOfSecondHost();
    ASSERT_FALSE(HasFatalFailure());
    while (describe(focused()) != u"deleteSessionButton"_s)
        ASSERT_TRUE(moveBy(u"Tab"_s));
    QQuickItem *deleteButton = focused();
    for (const QString &closing : {u"Escape"_s, u"Return"_s, u"click"_s}) {
        SCOPED_TRACE(closing.toStdString());
        ASSERT_TRUE(RealWindow::key(u"Return"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames() == u"deleteSessionAlert"_s; }, screenTimeoutMs))
            << openPopupNames().toStdString();
        QQuickItem *cancel = m_main.shown(u"cancelKillButton"_s);
        ASSERT_TRUE(closing == u"click"_s ? xclick(cancel) : RealWindow::key(closing));
        ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames().isEmpty(); }, screenTimeoutMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == deleteButton; }, screenTimeoutMs))
            << describe(focused()).toStdString();
        if (closing != u"click"_s)
            EXPECT_TRUE(deleteButton->property("visualFocus").toBool());
    }
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return openPopupNames() == u"deleteSessionAlert"_s; }, screenTimeoutMs));
    ASSERT_TRUE(RealWindow::key(u"Escape"_s));
    EXPECT_TRUE(m_main.workspace()->workspace().sessions().isEmpty());
    sshd().tmux({u"kill-server"_s});
}

// A host's menu by keys, "Edit Connection" chosen: the editor shows its
// ring at once, and Escape gives the keyboard back to the host.
TEST_F(RealWindowHostListReturns, ASheetChosenFromAHostsMenuGivesTheKeyboardBack)
{
    ringSecondHost();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RealWindow::key(u"Menu"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames() == u"hostContextMenu"_s; }, screenTimeoutMs));
    // "Edit Connection" is the third entry; opened by keys, the menu is on
    // its first.
    for (int down = 1; down < 3; ++down)
        ASSERT_TRUE(RealWindow::key(u"Down"_s));
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames() == u"editorSheet"_s; }, screenTimeoutMs))
        << openPopupNames().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->property("visualFocus").toBool(); },
                                screenTimeoutMs))
        << "no ring in the editor: the keyboard is on " << describe(focused()).toStdString();
    ASSERT_TRUE(RealWindow::key(u"Escape"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames().isEmpty(); }, screenTimeoutMs));
    EXPECT_TRUE(ringComesTo(u"host-2"_s)) << ringedHost().toStdString();
    ASSERT_TRUE(RealWindow::key(u"Down"_s));
    EXPECT_TRUE(ringComesTo(u"host-3"_s)) << ringedHost().toStdString();
}

// A click on the Hosts tab right after a file browser's Done brings the
// hosts forward: nothing the browser leaves behind as it closes takes it.
TEST_F(RealWindowHostListReturns, TheHostsTabTakesAClickRightAfterAFileBrowsersDone)
{
    QObject *screenModel = nullptr;
    ASSERT_NE(openConnectedSession(1, u"host-1"_s, screenModel), nullptr);
    QMetaObject::invokeMethod(screenModel, "browseFiles");
    QQuickItem *done = m_main.shown(u"browserDoneButton"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem *bar = m_main.item(u"pathBar"_s);
        return bar && bar->isVisible();
    }, connectTimeoutMs));
    ASSERT_TRUE(xclick(done));
    ASSERT_TRUE(xclick(m_main.shown(u"hostsTab"_s)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_main.workspace()->isHostsSelected(); }, screenTimeoutMs))
        << openPopupNames().toStdString();
}
