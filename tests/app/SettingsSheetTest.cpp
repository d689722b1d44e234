#include "app/SettingsSheetModel.h"
#include "app/TerminalAccessoryBarSettingsModel.h"
#include "app/TerminalWorkspaceModel.h"
#include "hosts/HostEditorModel.h"
#include "secrets/KeychainSecrets.h"
#include "accessorykeys/TerminalAccessoryKey.h"
#include "records/TerminalSettings.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalAccessoryBar.h"
#include "support/CollectedWarnings.h"
#include "support/HostFixtures.h"
#include "support/LoopbackTcpServer.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QStringList defaultKeyNames()
{
    QStringList names;
    for (const TerminalAccessoryKey key : TerminalAccessoryKey::defaultKeys())
        names.append(key.rawValue());
    return names;
}

} // namespace

// Settings and key settings on a scratch settings file: showing stored
// values writes nothing; only the person's changes do.
class SettingsModels : public ::testing::Test
{
protected:
    std::optional<QJsonValue> stored(const QString &key) { return defaults->object(key); }

    ScopedUserDefaults defaults;
};

TEST_F(SettingsModels, UnknownThemeSelectsNothingShowsNoPreviewAndTheGeneralFooter)
{
    defaults->set(u"appearance.ideTheme"_s, u"neon"_s);
    SettingsSheetModel model;
    EXPECT_EQ(model.selectedThemeID(), u"neon"_s);
    EXPECT_FALSE(model.hasThemePreview());
    EXPECT_TRUE(model.previewColors().isEmpty());

    QSignalSpy changed(&model, &SettingsSheetModel::themeChanged);
    model.selectTheme(u"solarizedLight"_s);
    EXPECT_EQ(stored(u"appearance.ideTheme"_s), QJsonValue(u"solarizedLight"_s));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.hasThemePreview());
    EXPECT_EQ(model.previewColors().size(), 8);
    EXPECT_FALSE(model.previewIsDark());
}

TEST_F(SettingsModels, AbsentThemeReadsSystemWithoutWritingAnything)
{
    SettingsSheetModel model;
    model.loadStoredSettings();
    EXPECT_EQ(model.selectedThemeID(), u"system"_s);
    EXPECT_TRUE(model.hasThemePreview());
    EXPECT_EQ(model.accessoryKeyCount(), 26);
    EXPECT_FALSE(model.canResetFontSize());
    for (const QString &key : {u"appearance.ideTheme"_s, u"terminal.fontSize"_s, u"terminal.scrollbackLines"_s,
                               u"terminal.useMetalRenderer.v2"_s, u"terminal.accessoryKeys"_s})
        EXPECT_FALSE(stored(key)) << key.toStdString();
}

TEST_F(SettingsModels, ScrollbackOutsideTheOptionsShowsTheDefaultUntilPicked)
{
    defaults->set(u"terminal.scrollbackLines"_s, 3000);
    SettingsSheetModel model;
    EXPECT_EQ(model.scrollbackLines(), 5000);
    EXPECT_EQ(stored(u"terminal.scrollbackLines"_s), QJsonValue(3000));
    EXPECT_EQ(model.scrollbackOptions().first().toMap().value(u"title"_s), QLocale().toString(2500));
    model.pickScrollbackLines(25000);
    EXPECT_EQ(stored(u"terminal.scrollbackLines"_s), QJsonValue(25000));
    EXPECT_EQ(model.scrollbackLines(), 25000);
}

TEST_F(SettingsModels, FontSizeStepsWithinItsBoundsAndResetsToTwelve)
{
    struct Case
    {
        double stepped;
        double shown;
        QString text;
        bool canReset;
    };
    const QList<Case> cases{
        {9, 10, u"10 pt"_s, true},      {25, 24, u"24 pt"_s, true},   {12.005, 12.005, u"12 pt"_s, false},
        {11.995, 11.995, u"12 pt"_s, false}, {12.02, 12.02, u"12 pt"_s, true}, {13, 13, u"13 pt"_s, true},
    };
    SettingsSheetModel model;
    for (const Case &c : cases) {
        model.stepFontSize(c.stepped);
        EXPECT_DOUBLE_EQ(model.fontSize(), c.shown) << c.stepped;
        EXPECT_EQ(stored(u"terminal.fontSize"_s), QJsonValue(c.shown)) << c.stepped;
        EXPECT_EQ(model.fontSizeText(), c.text) << c.stepped;
        EXPECT_EQ(model.canResetFontSize(), c.canReset) << c.stepped;
    }
    model.resetFontSize();
    EXPECT_EQ(stored(u"terminal.fontSize"_s), QJsonValue(12.0));
    EXPECT_FALSE(model.canResetFontSize());

    model.setRendererEnabled(true);
    EXPECT_EQ(stored(u"terminal.useMetalRenderer.v2"_s), QJsonValue(true));
    // Coming back on screen reads what another screen stored meanwhile.
    TerminalSettings::setFontSize(20);
    EXPECT_DOUBLE_EQ(model.fontSize(), 12);
    model.loadStoredSettings();
    EXPECT_DOUBLE_EQ(model.fontSize(), 20);
}

TEST_F(SettingsModels, KeyCountFollowsTheStoredList)
{
    SettingsSheetModel model;
    QSignalSpy changed(&model, &SettingsSheetModel::accessoryKeysChanged);
    EXPECT_EQ(model.accessoryKeyCount(), 26);
    defaults->set(u"terminal.accessoryKeys"_s, u""_s);
    EXPECT_EQ(model.accessoryKeyCount(), 0);
    defaults->set(u"terminal.accessoryKeys"_s, u"tab,home,tab,nonsense"_s);
    EXPECT_EQ(model.accessoryKeyCount(), 2);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SettingsModels, KeySwitchesStoreTheWholeListInCatalogueOrder)
{
    defaults->set(u"terminal.accessoryKeys"_s, u""_s);
    TerminalAccessoryBarSettingsModel keys;
    EXPECT_TRUE(keys.selectedKeys().isEmpty());
    EXPECT_TRUE(keys.canResetToDefault());
    keys.setKey(u"function1"_s, true);
    keys.setKey(u"home"_s, true);
    EXPECT_EQ(stored(u"terminal.accessoryKeys"_s), QJsonValue(u"home,function1"_s));
    keys.setKey(u"noSuchKey"_s, true);
    EXPECT_EQ(stored(u"terminal.accessoryKeys"_s), QJsonValue(u"home,function1"_s));

    keys.setKey(u"home"_s, false);
    keys.setKey(u"function1"_s, false);
    EXPECT_EQ(stored(u"terminal.accessoryKeys"_s), QJsonValue(u""_s));
    // Reopened, every switch is off (not the default keys).
    keys.reloadSelection();
    EXPECT_TRUE(keys.selectedKeys().isEmpty());

    keys.resetToDefault();
    EXPECT_EQ(stored(u"terminal.accessoryKeys"_s), QJsonValue(defaultKeyNames().join(u',')));
    EXPECT_FALSE(keys.canResetToDefault());
    // Matching the default again by hand also disables the reset.
    keys.setKey(u"escape"_s, false);
    EXPECT_TRUE(keys.canResetToDefault());
    keys.setKey(u"escape"_s, true);
    EXPECT_FALSE(keys.canResetToDefault());
}

TEST_F(SettingsModels, RepeatsAndForeignNamesReadOnceAndVanishAtTheNextSwitch)
{
    defaults->set(u"terminal.accessoryKeys"_s, u"tab,tab,fancyKey,escape"_s);
    TerminalAccessoryBarSettingsModel keys;
    EXPECT_EQ(keys.selectedKeys(), (QStringList{u"escape"_s, u"tab"_s}));
    EXPECT_EQ(stored(u"terminal.accessoryKeys"_s), QJsonValue(u"tab,tab,fancyKey,escape"_s));
    keys.setKey(u"control"_s, true);
    EXPECT_EQ(stored(u"terminal.accessoryKeys"_s), QJsonValue(u"control,escape,tab"_s));
}

TEST_F(SettingsModels, AbsentListShowsTheDefaultKeysAndWritesNothing)
{
    TerminalAccessoryBarSettingsModel keys;
    keys.reloadSelection();
    EXPECT_EQ(keys.selectedKeys(), defaultKeyNames());
    EXPECT_FALSE(keys.canResetToDefault());
    EXPECT_FALSE(stored(u"terminal.accessoryKeys"_s));
}

namespace {

// The app's window: the host list's toolbar opens Settings and Help.
class SettingsWindow : public ::testing::Test
{
protected:
    QQuickItem *shown(const QString &name) { return window.shown(name); }
    QQuickItem *revealed(const QString &name) { return window.revealed(name); }
    bool clickShown(const QString &name) { return window.clickShown(name); }
    QColor backgroundPixel()
    {
        window.renderFrame();
        return window.window()->grabWindow().pixelColor(4, window.window()->height() - 4);
    }

    CollectedWarnings warnings;
    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    ScopedSecretStore secrets;
    LoopbackTcpServer silentPeer{[](int socket) { LoopbackTcpServer::readAll(socket); }};
    ShownMainWindow window;
};

} // namespace

TEST_F(SettingsWindow, GearOpensSettingsWherePickingDraculaRepaintsTheWindow)
{
    ASSERT_TRUE(window.load());
    const QColor before = backgroundPixel();
    ASSERT_TRUE(clickShown(u"settingsButton"_s));
    QQuickItem *picker = shown(u"themePicker"_s);
    ASSERT_NE(picker, nullptr);
    auto *box = ShownMainWindow::childOf(picker, u"pickerBox"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("currentIndex").toInt(), 0);
    // Picked from the keyboard, as a person without a pointer would.
    box->forceActiveFocus();
    QTest::keyClick(window.window(), Qt::Key_Down);
    EXPECT_EQ(defaults->string(u"appearance.ideTheme"_s), u"dracula"_s);
    // The picker's own row follows at once; the window once the sheet is
    // gone from over it.
    EXPECT_EQ(box->property("currentIndex").toInt(), 1);
    ASSERT_TRUE(clickShown(u"settingsDoneButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.items(u"settingsDoneButton"_s).isEmpty(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return backgroundPixel() == QColor(0x28, 0x2A, 0x36); }))
        << before.name().toStdString() << " became " << backgroundPixel().name().toStdString();
    EXPECT_TRUE(warnings.mentioning({u"Settings"_s, u"ThemePreview"_s, u"OttavSheet"_s}).isEmpty());
}

// A picker's list open over Settings takes the input from the sheet (which
// then is no longer modal) without dimming anything itself: the window
// behind the sheet stays dimmed as before, while the list is open and after.
TEST_F(SettingsWindow, TheWindowBehindStaysDimmedWhileAPickersListIsOpen)
{
    ASSERT_TRUE(window.load());
    const QColor plain = backgroundPixel();
    ASSERT_TRUE(clickShown(u"settingsButton"_s));
    QQuickItem *box = ShownMainWindow::childOf(shown(u"themePicker"_s), u"pickerBox"_s);
    ASSERT_NE(box, nullptr);
    QObject *sheet = nullptr;
    for (QQuickItem *up = box; up && !sheet; up = up->parentItem()) {
        if (up->parent() && up->parent()->inherits("QQuickPopup"))
            sheet = up->parent();
    }
    ASSERT_NE(sheet, nullptr);
    // Once the sheet's dimmer has faded in.
    QColor dimmed;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QColor now = backgroundPixel();
        return std::exchange(dimmed, now) == now && now != plain;
    }));
    window.click(box);
    auto *list = box->property("popup").value<QObject *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("opened").toBool() && !sheet->property("modal").toBool(); }));
    EXPECT_EQ(backgroundPixel(), dimmed) << "with the list open";
    QTest::keyClick(window.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->property("visible").toBool() && sheet->property("modal").toBool(); }));
    EXPECT_EQ(backgroundPixel(), dimmed) << "with the list closed";
}

// By keyboard alone: the font-size stepper shows a ring and steps with the
// arrows; Return on Reset Font Size resets it and leaves the keyboard, with
// its ring, on the stepper, from which Tab goes on past the spent Reset.
TEST_F(SettingsWindow, TheFontSizeKeepsTheKeyboardInViewThroughAReset)
{
    ASSERT_TRUE(window.load());
    ASSERT_TRUE(clickShown(u"settingsButton"_s));
    QQuickItem *stepper = shown(u"fontSizeStepper"_s);
    ASSERT_NE(stepper, nullptr);
    QQuickItem *ring = ShownMainWindow::childOf(stepper, u"fontSizeFocusRing"_s);
    ASSERT_NE(ring, nullptr);
    // Where Tab puts the keyboard in a stepper: on its text.
    stepper->property("contentItem").value<QQuickItem *>()->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ring->isVisible());
    QTest::keyClick(window.window(), Qt::Key_Up);
    EXPECT_EQ(defaults->object(u"terminal.fontSize"_s), QJsonValue(13.0));

    QTest::keyClick(window.window(), Qt::Key_Tab);
    ASSERT_TRUE(shown(u"resetFontSizeButton"_s)->hasActiveFocus());
    EXPECT_FALSE(ring->isVisible());
    QTest::keyClick(window.window(), Qt::Key_Return);
    EXPECT_EQ(defaults->object(u"terminal.fontSize"_s), QJsonValue(12.0));
    EXPECT_TRUE(stepper->hasActiveFocus());
    EXPECT_TRUE(ring->isVisible());
    QTest::keyClick(window.window(), Qt::Key_Tab);
    EXPECT_TRUE(shown(u"accessoryBarKeysRow"_s)->hasActiveFocus());
}

// A screen the keyboard opens from a row (the SSH keys, the accessory bar's
// keys) takes the keyboard, with a ring, and Back by keyboard gives it to
// the row again: it never stays on a control out of view.
TEST_F(SettingsWindow, ScreensOpenedByKeyboardKeepTheKeyboardInView)
{
    ASSERT_TRUE(window.load());
    ASSERT_TRUE(clickShown(u"settingsButton"_s));
    const struct
    {
        QString row;
        QString back;
    } screens[] = {{u"sshKeysRow"_s, u"backButton"_s}, {u"accessoryBarKeysRow"_s, u"accessoryBarBackButton"_s}};
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.row.toStdString());
        QQuickItem *row = shown(screen.row);
        ASSERT_NE(row, nullptr);
        row->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.window(), Qt::Key_Return);
        QQuickItem *back = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (back = shown(screen.back)) && !row->isVisible(); }));
        QQuickItem *keyboard = window.window()->activeFocusItem();
        ASSERT_NE(keyboard, nullptr);
        EXPECT_TRUE(keyboard->isVisible()) << keyboard->objectName().toStdString();
        back->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.window(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return row->hasActiveFocus() && row->isVisible(); }));
    }
}

TEST_F(SettingsWindow, SwitchingAKeyChangesAnOpenTerminalsBarAndTheCountOnReturn)
{
    ASSERT_TRUE(window.load());
    const Host host = testHost(7, u"web"_s, u"127.0.0.1"_s, u"root"_s, silentPeer.port());
    KeychainSecrets::save(u"unused"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false, false);
    window.workspace()->openSession(host);
    // The terminal makes its bar afresh when its keys change.
    const auto barKeys = [&] {
        SSHTerminalView *terminal = ShownMainWindow::terminalIn(window.window()->contentItem());
        return terminal && terminal->accessoryBar() ? terminal->accessoryBar()->keyNames() : QStringList();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return barKeys().contains(u"escape"_s); }));
    window.workspace()->selectHosts();

    ASSERT_TRUE(clickShown(u"settingsButton"_s));
    EXPECT_EQ(shown(u"accessoryBarKeysRow"_s)->property("value").toString(), u"26"_s);
    ASSERT_TRUE(clickShown(u"accessoryBarKeysRow"_s));
    QQuickItem *reset = shown(u"resetAccessoryKeysButton"_s);
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->isEnabled());
    ASSERT_TRUE(clickShown(u"keySwitch_escape"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !barKeys().contains(u"escape"_s); }));
    EXPECT_TRUE(reset->isEnabled());
    // A finger's tap switches a key too.
    QQuickItem *home = revealed(u"keySwitch_home"_s);
    ASSERT_NE(home, nullptr);
    window.tap(home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return barKeys().contains(u"home"_s); }));

    ASSERT_TRUE(clickShown(u"accessoryBarBackButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(u"accessoryBarKeysRow"_s)->property("value").toString() == u"26"_s; }));
    ASSERT_TRUE(clickShown(u"accessoryBarKeysRow"_s));
    window.tap(revealed(u"resetAccessoryKeysButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return barKeys() == defaultKeyNames(); }));
    EXPECT_TRUE(warnings.mentioning({u"Settings"_s, u"AccessoryKey"_s, u"AccessoryBar"_s}).isEmpty());
}

TEST_F(SettingsWindow, QuestionMarkOpensHelpWithItsSixSections)
{
    ASSERT_TRUE(window.load());
    ASSERT_TRUE(clickShown(u"helpButton"_s));
    ASSERT_NE(shown(u"helpDoneButton"_s), nullptr);
    const QList<QQuickItem *> sections = window.items(u"helpSection"_s);
    ASSERT_EQ(sections.size(), 6);
    QStringList headers;
    QList<int> entries;
    for (QQuickItem *section : sections) {
        headers.append(section->property("header").toString());
        entries.append(int(ShownMainWindow::itemsNamed(section, u"helpItemTitle"_s).size()));
    }
    EXPECT_EQ(headers, (QStringList{u"Quick start"_s, u"Connect and stay connected"_s, u"Terminal tools"_s,
                                    u"Files and networking"_s, u"Personalize"_s, u"Security reminders"_s}));
    EXPECT_EQ(entries, (QList<int>{0, 4, 3, 3, 2, 0}));
    // Long details are shown whole.
    for (QQuickItem *detail : window.items(u"helpItemDetail"_s))
        EXPECT_FALSE(detail->property("truncated").toBool());
    QTest::keyClick(window.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.items(u"helpSection"_s).isEmpty(); }));
    ASSERT_TRUE(clickShown(u"helpButton"_s));
    ASSERT_TRUE(clickShown(u"helpDoneButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.items(u"helpSection"_s).isEmpty(); }));
}

// Help opened by keys rings its Done, and its text is read by keys from
// there: the arrows, Page Up and Page Down, Home and End scroll it.
TEST_F(SettingsWindow, HelpIsReadByKeyboard)
{
    ASSERT_TRUE(window.load({1024, 600}));
    shown(u"helpButton"_s)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window.window(), Qt::Key_Return);
    QQuickItem *done = shown(u"helpDoneButton"_s);
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done->hasActiveFocus() && done->property("visualFocus").toBool(); }));
    auto *text = shown(u"helpScroll"_s)->property("contentItem").value<QQuickItem *>();
    ASSERT_NE(text, nullptr);
    const auto top = [&] { return text->property("contentY").toReal(); };
    const qreal bottom = text->property("contentHeight").toReal() - text->height();
    ASSERT_GT(bottom, text->height()) << "the text fits: nothing to scroll";
    const struct {
        Qt::Key key;
        std::function<bool(qreal before, qreal after)> moved;
    } steps[] = {
        {Qt::Key_Down, [](qreal before, qreal after) { return after > before; }},
        {Qt::Key_PageDown, [&](qreal before, qreal after) { return after > before + text->height() / 2; }},
        {Qt::Key_Up, [](qreal before, qreal after) { return after < before; }},
        {Qt::Key_End, [&](qreal, qreal after) { return qFuzzyCompare(after, bottom); }},
        {Qt::Key_PageUp, [&](qreal before, qreal after) { return after < before - text->height() / 2; }},
        {Qt::Key_Home, [](qreal, qreal after) { return after == 0; }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.key);
        const qreal before = top();
        QTest::keyClick(window.window(), step.key);
        EXPECT_TRUE(step.moved(before, top())) << before << " to " << top();
    }
    EXPECT_TRUE(done->hasActiveFocus());
    EXPECT_TRUE(warnings.fromQml().isEmpty()) << warnings.fromQml().join(u'\n').toStdString();
}

TEST_F(SettingsWindow, EscapeClosesSettingsFromEachOfItsScreens)
{
    ASSERT_TRUE(window.load());
    // The row that leads to the screen, and a control that screen shows.
    const struct {
        QString row;
        QString shownControl;
    } screens[] = {
        {{}, u"settingsDoneButton"_s},
        {u"accessoryBarKeysRow"_s, u"accessoryBarBackButton"_s},
        {u"sshKeysRow"_s, u"addKeyButton"_s},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.shownControl.toStdString());
        ASSERT_TRUE(clickShown(u"settingsButton"_s));
        if (!screen.row.isEmpty())
            ASSERT_TRUE(clickShown(screen.row));
        ASSERT_NE(shown(screen.shownControl), nullptr);
        QTest::keyClick(window.window(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.items(u"settingsDoneButton"_s).isEmpty(); }));
    }
    EXPECT_TRUE(warnings.mentioning({u"Settings"_s, u"SSHKey"_s, u"OttavSheet"_s}).isEmpty());
}

// A sheet opened from the keyboard gives the keyboard back to the button
// that opened it, which shows its ring again, whether Escape closed the
// sheet or its own button did: also a sheet chosen from the "+" menu (the
// host editor, the config import's file dialog and its preview), after
// Save too.
TEST_F(SettingsWindow, AClosedSheetGivesTheKeyboardBackToItsButtonWithItsRing)
{
    ASSERT_TRUE(window.load());
    QTemporaryDir folder;
    QFile config(folder.filePath(u"config"_s));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly) && config.write("Host web\n  HostName 192.0.2.10\n") > 0);
    config.close();
    const auto fillNewHost = [&] {
        auto *editor = window.window()->findChild<HostEditorModel *>();
        ASSERT_TRUE(editor);
        editor->setName(u"web"_s);
        editor->setHostname(u"192.0.2.10"_s);
        editor->setUsername(u"root"_s);
        // A host that signs in with its own key is saved only with one.
        editor->credentials()->setAuthMethod(u"password"_s);
    };
    const struct {
        QString opener;
        // The "+" menu's entry, counted from 1; 0 for a button without a
        // menu.
        int menuEntry;
        // A file the file dialog opens, typed into it.
        QString typedPath;
        QString closer;
        std::function<void()> fill;
    } sheets[] = {
        {u"settingsButton"_s, 0, {}, u"settingsDoneButton"_s, {}},
        {u"helpButton"_s, 0, {}, u"helpDoneButton"_s, {}},
        {u"tmuxCheatSheetButton"_s, 0, {}, u"cheatSheetDoneButton"_s, {}},
        {u"addHostButton"_s, 1, {}, u"cancelButton"_s, {}},
        {u"addHostButton"_s, 1, {}, u"saveButton"_s, fillNewHost},
        {u"addHostButton"_s, 2, {}, u"fileDialogCancelButton"_s, {}},
        {u"addHostButton"_s, 2, config.fileName(), u"cancelButton"_s, {}},
    };
    for (const auto &sheet : sheets) {
        for (const bool byEscape : {true, false}) {
            if (byEscape && sheet.fill)
                continue;
            SCOPED_TRACE((sheet.opener + u" "_s + QString::number(sheet.menuEntry) + u" "_s
                          + (byEscape ? u"Escape"_s : sheet.closer))
                             .toStdString());
            QQuickItem *opener = shown(sheet.opener);
            ASSERT_NE(opener, nullptr);
            opener->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window.window(), Qt::Key_Space);
            if (sheet.menuEntry > 0) {
                ASSERT_NE(shown(u"newHostItem"_s), nullptr);
                // Opened by keys, the menu is on its first entry.
                for (int down = 1; down < sheet.menuEntry; ++down)
                    QTest::keyClick(window.window(), Qt::Key_Down);
                QTest::keyClick(window.window(), Qt::Key_Return);
            }
            if (!sheet.typedPath.isEmpty()) {
                ASSERT_NE(shown(u"fileDialogCancelButton"_s), nullptr);
                for (const QChar character : sheet.typedPath)
                    QTest::keyClick(window.window(), character.toLatin1());
                QTest::keyClick(window.window(), Qt::Key_Return);
                ASSERT_NE(shown(u"importPreview"_s), nullptr);
            }
            QQuickItem *closer = shown(sheet.closer);
            ASSERT_NE(closer, nullptr);
            if (sheet.fill)
                sheet.fill();
            if (!byEscape)
                closer->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window.window(), byEscape ? Qt::Key_Escape : Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.items(sheet.closer).isEmpty(); }));
            QQuickItem *ring = ShownMainWindow::childOf(opener, u"buttonFocusRing"_s);
            EXPECT_TRUE(QTest::qWaitFor([&] { return opener->hasActiveFocus() && ring && ring->isVisible(); }))
                << "the keyboard is on "
                << (window.window()->activeFocusItem() ? window.window()->activeFocusItem()->metaObject()->className()
                                                       : "nothing");
        }
    }
    EXPECT_EQ(app->hostStore()->hosts().size(), 1) << "Save stored no host";
    EXPECT_TRUE(warnings.fromQml().isEmpty()) << warnings.fromQml().join(u'\n').toStdString();
}
