/*
 * Checks that a press beside each menu and picker of the app only closes it. Each OpenedPopup
 * pairs a way to open a popup with the name of an item near it that acts when pressed.
 * MenuCensus::pressBeside snapshots a state string, opens the popup, finds a point on that item
 * clear of the popup, clicks it through RealWindow, and then expects the popup gone and the state
 * unchanged. The test visits the host list, the settings, the host editor, the tunnel sheet, the
 * file browser and a connected session in that order, and closes the popups between groups.
 */
#include "PopupCensus.h"

#include "window/support/LayoutCensus.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspaceModel.h"
#include "sftp/SFTPBrowserModel.h"
#include "sftp/SFTPBrowserScreenModel.h"
#include "tmux/TmuxSessionsModel.h"
#include "tunnels/TunnelControlSheetModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A menu or a picker of the app, and something beside it that acts when
// pressed.
struct OpenedPopup
{
    // Passed to SCOPED_TRACE, so every failure inside pressBeside names the popup it was checking.
    const char *name;
    // Opens it as a person does, from where the one before left the app.
    std::function<void()> open;
    // What lies beside it and acts on a press: a row that opens, a button.
    QString beside;
    // What that press changes at once, beyond the popups and the sessions.
    std::function<QString()> watched = {};
};

// Builds on PopupCensus with the state snapshot and the press-beside check, plus helpers that
// right-click an item or open a picker by name.
class MenuCensus : public PopupCensus
{
protected:
    // What a press that acted would have changed at once.
    QString state(const OpenedPopup &popup) const
    {
        // Joins the open popups' names, the session count, the selected session's id and whatever
        // watched returns (empty when unset). If the strings before and after the press match, the
        // press changed none of these.
        return u"popups: %1; sessions: %2, selected %3; %4"_s.arg(
            WindowLayers::openPopupNames(m_main.window()),
            QString::number(m_main.workspace()->workspace().sessions().size()),
            m_main.workspace()->selectedSessionID(), popup.watched ? popup.watched() : QString());
    }

    // Opens the popup, then presses beside it: the press closes it, and
    // nothing else happens.
    void pressBeside(const OpenedPopup &popup)
    {
        SCOPED_TRACE(popup.name);
        // Counts popups that are already open, such as a settings sheet, so the menu must add
        // exactly one on top of them.
        const int before = openPopups();
        // The item to press is searched only inside this layer: the popup that was on top before
        // opening, or else the window's content. A row hidden under a sheet is therefore never
        // picked.
        QQuickItem *layer = WindowLayers::topPopup(m_main.window());
        if (!layer)
            layer = m_main.window()->contentItem();
        // Taken before opening, so once the opened popup closes again, the popup names in the
        // string should match.
        const QString was = state(popup);
        popup.open();
        // The open lambdas use ASSERT_TRUE, which only returns from the lambda itself, so the
        // fatal failure is caught here instead.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return openPopups() == before + 1; }, screenTimeoutMs))
            << WindowLayers::openPopupNames(m_main.window()).toStdString();
        // A QPointer becomes null if the popup item is destroyed on close, and the wait below
        // accepts that as closed.
        QPointer<QQuickItem> opened = WindowLayers::topPopup(m_main.window());
        // The point beside is only computed after the popup has stopped moving, so it uses the
        // popup's final geometry.
        ASSERT_TRUE(RealWindow::waitUntilStill(m_main, opened));
        const std::optional<QPointF> beside = pointBeside(popup.beside, layer, opened);
        ASSERT_TRUE(beside);
        ASSERT_TRUE(RealWindow::clickDelivered(m_main, *beside));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opened || !opened->isVisible(); }, screenTimeoutMs))
            << "a press beside it left it open";
        // Compared as std::string so that gtest prints both states when they differ.
        EXPECT_EQ(state(popup).toStdString(), was.toStdString())
            << "the press beside it also pressed " << popup.beside.toStdString();
    }

    // Reveals the named item, waits for it to stop moving, then clicks it. Returns false at the
    // first of these steps that fails.
    bool rightClick(const QString &name)
    {
        QQuickItem *target = m_main.revealed(name);
        return target && RealWindow::waitUntilStill(m_main, target) && RealWindow::click(m_main, target, 3);
    }
    bool clickPicker(const QString &picker)
    {
        // The picker's ComboBox is the child named pickerBox of the named holder, such as
        // themePicker.
        QQuickItem *holder = m_main.revealed(picker);
        QQuickItem *box = holder ? ShownMainWindow::childOf(holder, u"pickerBox"_s) : nullptr;
        return box && RealWindow::waitUntilStill(m_main, box) && xclick(box);
    }
    QString displayMode() const { return hostList()->property("displayMode").toString(); }
};

} // namespace

// Every menu and picker of the app, opened where a person opens it, and a
// press beside it on something that acts: the press only closes it, as on
// every desktop. The menus let the press through, so that it also opened
// another host's session, switched the host list's display, opened a
// folder or started a tunnel.
TEST_F(MenuCensus, APressBesideAMenuOrPickerOnlyClosesIt)
{
    // Used as watched, so a press that switched the host list's display shows up in the state.
    const auto displayModeNow = [&] { return displayMode(); };
    // Picks the display switch's other button: "displayMode_organized" when the mode is "recent",
    // otherwise "displayMode_recent". Pressing the current mode's button would change nothing and
    // so could hide a press that got through.
    const QString otherDisplayMode = displayMode() == u"recent"_s ? u"displayMode_organized"_s : u"displayMode_recent"_s;
    const OpenedPopup onTheHostList[] = {
        {"+ menu", [&] { ASSERT_TRUE(press(u"addHostButton"_s)); }, u"hostEntry"_s},
        {"host menu", [&] { ASSERT_TRUE(rightClick(u"hostEntry"_s)); }, u"hostEntry"_s},
        {"host menu over the display switch", [&] { ASSERT_TRUE(rightClick(u"hostEntry"_s)); },
         otherDisplayMode, displayModeNow},
        {"tmux session menu",
         [&] {
             // Unfolds the web host's tmux sessions and waits for their first load before
             // right-clicking a session name.
             callHostList("toggleSessions", web);
             ASSERT_TRUE(QTest::qWaitFor([&] { return sessionsOf(web)->didLoadOnce(); }, connectTimeoutMs));
             ASSERT_TRUE(rightClick(u"sessionName"_s));
         },
         u"attachButton"_s},
    };
    // Stops at the first popup whose check fails fatally, since each later popup opens from where
    // the one before left the app.
    for (const OpenedPopup &popup : onTheHostList)
        ASSERT_NO_FATAL_FAILURE(pressBeside(popup));
    // The second toggle folds the sessions away again.
    callHostList("toggleSessions", web);

    // Opens the settings at the SSH keys page. Only a non-null key list model is checked.
    ASSERT_TRUE(keyList());
    const OpenedPopup inTheSettings[] = {
        {"SSH keys' + menu", [&] { ASSERT_TRUE(press(u"addKeyButton"_s)); }, u"viewKeyButton"_s},
        {"SSH key menu", [&] { ASSERT_TRUE(rightClick(u"keyRow"_s)); }, u"addKeyButton"_s},
    };
    for (const OpenedPopup &popup : inTheSettings)
        ASSERT_NO_FATAL_FAILURE(pressBeside(popup));
    closePopups();
    // Reopens the settings and waits until the sheet is the only popup open before opening its
    // theme picker.
    ASSERT_TRUE(press(u"settingsButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopups() == 1; }, screenTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(
        pressBeside({"Settings' theme picker", [&] { ASSERT_TRUE(clickPicker(u"themePicker"_s)); },
                     u"settingsDoneButton"_s}));
    closePopups();

    // createHost opens the host editor as the only popup. The first pickerBox found in it is the
    // picker that gets checked.
    QMetaObject::invokeMethod(hostList(), "createHost");
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopups() == 1; }, screenTimeoutMs));
    QQuickItem *firstPicker = ShownMainWindow::childOf(WindowLayers::topPopup(m_main.window()), u"pickerBox"_s);
    ASSERT_TRUE(firstPicker);
    ASSERT_NO_FATAL_FAILURE(pressBeside({"host editor's picker", [&] { ASSERT_TRUE(xclick(firstPicker)); },
                                         u"cancelButton"_s}));
    closePopups();

    callHostList("showTunnels", web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopups() == 1; }, screenTimeoutMs));
    auto *tunnels = m_main.window()->findChild<TunnelControlSheetModel *>();
    ASSERT_TRUE(tunnels);
    // watched reports whether any tunnel exists, so a press that started the profile would change
    // the state.
    ASSERT_NO_FATAL_FAILURE(pressBeside({"saved tunnel's menu", [&] { ASSERT_TRUE(rightClick(u"profileName"_s)); },
                                         u"startProfileButton"_s,
                                         [&] { return tunnels->hasTunnels() ? u"a tunnel"_s : u"no tunnel"_s; }}));
    closePopups();

    QQuickItem *browser = browserAtServedFolder();
    ASSERT_TRUE(browser);
    auto *files = filesModel(browser)->property("model").value<SFTPBrowserModel *>();
    // Captures files by value. The "(loading)" suffix reveals a press that began opening a folder
    // before its listing arrives.
    const auto folderNow = [=] { return files->currentPath() + (files->isBusy() ? u" (loading)"_s : u""_s); };
    const OpenedPopup inTheBrowser[] = {
        {"file actions menu", [&] { ASSERT_TRUE(press(u"browserActionsButton"_s)); }, u"fileRow"_s, folderNow},
        {"file's menu", [&] { ASSERT_TRUE(rightClick(u"fileRow"_s)); }, u"fileRow"_s, folderNow},
    };
    for (const OpenedPopup &popup : inTheBrowser)
        ASSERT_NO_FATAL_FAILURE(pressBeside(popup));
    closePopups();

    QObject *webScreen = connectedSession(web);
    ASSERT_TRUE(webScreen);
    // The web session's id is read before build's session opens and is selected again afterwards,
    // so the session menus act on web's screen.
    const QString webSession = m_main.workspace()->selectedSessionID();
    ASSERT_TRUE(connectedSession(build));
    m_main.workspace()->selectSession(webSession);
    ASSERT_NO_FATAL_FAILURE(pressBeside({"split menu", [&] { ASSERT_TRUE(press(u"splitMenu"_s)); }, u"sessionChip"_s}));
    ASSERT_NO_FATAL_FAILURE(
        pressBeside({"paperclip menu", [&] { ASSERT_TRUE(press(u"clipboardMenuButton"_s)); }, u"sessionChip"_s}));

    // Setting showingSnippets on the screen's snippets object opens the snippet list as the only
    // popup.
    webScreen->property("snippets").value<QObject *>()->setProperty("showingSnippets", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopups() == 1; }, screenTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(
        pressBeside({"snippet's menu", [&] { ASSERT_TRUE(rightClick(u"snippetRow"_s)); }, u"snippetRow"_s}));
    closePopups();

    // exportScrollback opens the file dialog, whose file type picker is checked against its Cancel
    // button.
    QMetaObject::invokeMethod(webScreen, "exportScrollback");
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopups() == 1; }, screenTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(pressBeside({"file dialog's file type picker",
                                         [&] { ASSERT_TRUE(press(u"fileDialogFilter"_s)); },
                                         u"fileDialogCancelButton"_s}));
    closePopups();
}
