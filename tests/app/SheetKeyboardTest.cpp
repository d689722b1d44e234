#include "support/CollectedWarnings.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/InlineQmlWindow.h"
#include "support/app/ShownMainWindow.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each kind of sheet of the app (a sheet with a stack, a sheet of one
// screen, the file dialog), opened by its button, and the sheet opened
// from a menu's entry; each screen has Cancel and Done in its bar.
const QByteArray sheetsQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        id: window
        required property url folder
        visible: true
        OttavThemeInstaller {}
        OttavPopupStack {}

        component Screen: Page {
            signal finished()
            header: OttavSheetToolBar {
                title: "Screen"
                leading: OttavToolButton { objectName: "screenCancel"; text: "Cancel"; onClicked: finished() }
                trailing: OttavToolButton { objectName: "screenDone"; text: "Done"; onClicked: finished() }
            }
        }

        Column {
            x: 20
            y: 20
            spacing: 12
            OttavCapsuleButtonStyle { objectName: "sheetOpener"; text: "Sheet"; onClicked: sheet.present() }
            OttavCapsuleButtonStyle {
                objectName: "screenSheetOpener"
                text: "Screen"
                onClicked: screenSheet.wanted = true
            }
            OttavCapsuleButtonStyle { objectName: "dialogOpener"; text: "Open"; onClicked: dialog.open() }
            OttavCapsuleButtonStyle {
                objectName: "menuOpener"
                text: "More"
                onClicked: menu.popup(this, 0, height)
                OttavMenu {
                    id: menu
                    MenuItem { objectName: "sheetEntry"; text: "Sheet"; onTriggered: sheet.present() }
                }
            }
        }

        OttavSheet {
            id: sheet
            content: Component { Screen { onFinished: sheet.close() } }
        }
        SnippetSheet {
            id: screenSheet
            onDismissed: wanted = false
            content: Component { Screen { onFinished: screenSheet.wanted = false } }
        }
        OttavFileDialog {
            id: dialog
            folder: window.folder
            fileMode: OttavFileDialogModel.OpenFile
            title: "Open"
        }
    })";

class SheetKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile file(m_folder.filePath(u"notes.txt"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_NE(m_shown.show(sheetsQml, {640, 720}, {{u"folder"_s, QUrl::fromLocalFile(m_folder.path())}}),
                  nullptr);
    }

    QQuickItem *focused() const { return m_shown.window()->activeFocusItem(); }
    static bool ringShown(QQuickItem *button)
    {
        QQuickItem *ring = ShownMainWindow::childOf(button, u"buttonFocusRing"_s);
        return ring && ring->isVisible();
    }
    // Whether the keyboard is in an open sheet, where it shows: a field's
    // cursor, a button's ring, or a list's current row (which has it).
    bool keyboardShownInSheet() const
    {
        QQuickItem *item = focused();
        if (!item || item->objectName().endsWith(u"Opener"_s))
            return false;
        if (item->property("cursorPosition").isValid() || item->property("visualFocus").toBool())
            return true;
        for (QQuickItem *up = item; up; up = up->parentItem()) {
            if (up->property("currentIndex").isValid())
                return up->property("currentIndex").toInt() >= 0;
        }
        return false;
    }
    void press(Qt::Key key) { QTest::keyClick(m_shown.window(), key); }
    // Opens the sheet by keys: the opener reached by Tab, pressed with
    // Return, and the menu's entry (if any) chosen with Down and Return.
    void openByKeys(QQuickItem *opener, const QString &entry)
    {
        opener->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        if (entry.isEmpty())
            return;
        ASSERT_NE(m_shown.shown(entry), nullptr);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
    }

    CollectedWarnings m_warnings;
    ScopedUserDefaults m_defaults;
    QTemporaryDir m_folder;
    InlineQmlWindow m_shown;
};

struct SheetCase
{
    QString opener;
    // The menu entry that opens the sheet, if a menu comes first.
    QString entry;
    // The sheet's own button that closes it.
    QString closer;
    // What has the keyboard, with its ring, once the sheet is open.
    QString first;
};

const SheetCase sheetCases[] = {
    {u"sheetOpener"_s, {}, u"screenDone"_s, u"screenCancel"_s},
    {u"screenSheetOpener"_s, {}, u"screenDone"_s, u"screenCancel"_s},
    {u"dialogOpener"_s, {}, u"fileDialogCancelButton"_s, u"fileDialogRow"_s},
    {u"menuOpener"_s, u"sheetEntry"_s, u"screenCancel"_s, u"screenCancel"_s},
};

} // namespace

// A sheet opened by keys shows where the keyboard is in it at once; closed
// by Escape or by its own button, it gives the keyboard back to what
// opened it (the menu's button for a sheet chosen from a menu), with its
// ring.
TEST_F(SheetKeyboard, ASheetOpenedByKeysShowsTheKeyboardAndGivesItBackWithItsRing)
{
    for (const SheetCase &sheet : sheetCases) {
        for (const bool byEscape : {true, false}) {
            SCOPED_TRACE((sheet.opener + (byEscape ? u" Escape"_s : u" "_s + sheet.closer)).toStdString());
            QQuickItem *opener = m_shown.shown(sheet.opener);
            ASSERT_NE(opener, nullptr);
            openByKeys(opener, sheet.entry);
            ASSERT_FALSE(HasFatalFailure());
            QPointer<QQuickItem> closer = m_shown.shown(sheet.closer);
            ASSERT_NE(closer, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return keyboardShownInSheet(); }))
                << "no ring in the sheet; the keyboard is on "
                << (focused() ? focused()->metaObject()->className() : "nothing");
            EXPECT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == sheet.first; }))
                << (focused() ? focused()->objectName().toStdString() : "nothing");

            if (!byEscape)
                closer->forceActiveFocus(Qt::TabFocusReason);
            press(byEscape ? Qt::Key_Escape : Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !closer || !closer->isVisible(); }));
            EXPECT_TRUE(QTest::qWaitFor([&] { return opener->hasActiveFocus() && ringShown(opener); }))
                << "the keyboard is on " << (focused() ? focused()->metaObject()->className() : "nothing");
        }
    }
    EXPECT_TRUE(m_warnings.fromQml().isEmpty()) << m_warnings.fromQml().join(u'\n').toStdString();
}

// Opened by a click, a sheet shows no ring until a key is pressed, and its
// button has none when the sheet closes.
TEST_F(SheetKeyboard, ASheetOpenedByAClickShowsNoRing)
{
    for (const SheetCase &sheet : sheetCases) {
        if (!sheet.entry.isEmpty())
            continue;
        SCOPED_TRACE(sheet.opener.toStdString());
        QQuickItem *opener = m_shown.shown(sheet.opener);
        ASSERT_NE(opener, nullptr);
        m_shown.click(opener);
        QPointer<QQuickItem> closer = m_shown.shown(sheet.closer);
        ASSERT_NE(closer, nullptr);
        ASSERT_TRUE(m_shown.rendered());
        EXPECT_FALSE(keyboardShownInSheet());
        m_shown.click(closer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !closer || !closer->isVisible(); }));
        EXPECT_FALSE(ringShown(opener));
    }
}

namespace {

// A list after a button, its rows a list of names that the test replaces
// (each change resets the model: the rows are made anew), and a sheet's bar
// with a wide leading side and two trailing actions.
const QByteArray listAndBarQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        required property var names
        visible: true
        OttavThemeInstaller {}
        Column {
            width: parent.width
            OttavSheetToolBar {
                objectName: "bar"
                width: parent.width
                title: "Files"
                leading: OttavToolButton { text: "A wide leading button" }
                trailing: [
                    OttavIconButtonStyle { objectName: "first"; text: "+" },
                    OttavToolButton { objectName: "last"; text: "Done" }
                ]
            }
            OttavCapsuleButtonStyle { objectName: "before"; text: "Before" }
            OttavListView {
                objectName: "list"
                width: parent.width
                height: 300
                model: names
                currentIndex: -1
                delegate: Rectangle { width: ListView.view.width; height: 40 }
            }
        }
    })";

class ListAndBarKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_shown.show(listAndBarQml, {640, 480}, {{u"names"_s, QVariant::fromValue(&m_names)}}), nullptr);
    }

    void setNames(const QStringList &names) { m_names.setStringList(names); }
    void press(Qt::Key key) { QTest::keyClick(m_shown.window(), key); }

    CollectedWarnings m_warnings;
    ScopedUserDefaults m_defaults;
    QStringListModel m_names;
    InlineQmlWindow m_shown;
};

} // namespace

// Tab into a list whose rows came after it had none rings its first row;
// rows made anew with fewer of them leave the current row on the last.
TEST_F(ListAndBarKeyboard, AListsCurrentRowIsAlwaysOneOfItsRows)
{
    QQuickItem *before = m_shown.shown(u"before"_s);
    QQuickItem *list = m_shown.shown(u"list"_s);
    ASSERT_TRUE(before && list);
    setNames({u"a"_s, u"b"_s, u"c"_s});
    ASSERT_EQ(list->property("count").toInt(), 3);
    before->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_TRUE(list->hasActiveFocus());
    EXPECT_EQ(list->property("currentIndex").toInt(), 0) << "Tab into the list rang no row";

    press(Qt::Key_End);
    ASSERT_EQ(list->property("currentIndex").toInt(), 2);
    setNames({u"a"_s, u"b"_s});
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    setNames({});
    EXPECT_EQ(list->property("currentIndex").toInt(), -1);
    setNames({u"d"_s});
    EXPECT_EQ(list->property("currentIndex").toInt(), 0) << "the rows that came to the list with the keyboard";
    EXPECT_TRUE(m_warnings.fromQml().isEmpty()) << m_warnings.fromQml().join(u'\n').toStdString();
}

// A bar's trailing actions are drawn in the order listed, against the
// bar's trailing edge however wide its leading side, and Tab takes them in
// that order.
TEST_F(ListAndBarKeyboard, ABarsActionsAreReachedByTabInTheOrderDrawn)
{
    QQuickItem *bar = m_shown.shown(u"bar"_s);
    QQuickItem *first = m_shown.shown(u"first"_s);
    QQuickItem *last = m_shown.shown(u"last"_s);
    ASSERT_TRUE(bar && first && last);
    ASSERT_TRUE(m_shown.rendered());
    const QRectF firstArea = first->mapRectToScene(first->boundingRect());
    const QRectF lastArea = last->mapRectToScene(last->boundingRect());
    EXPECT_LT(firstArea.right(), lastArea.left());
    EXPECT_NEAR(lastArea.right(), bar->mapRectToScene(bar->boundingRect()).right() - 12, 1);

    first->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_TRUE(last->hasActiveFocus());
    QTest::keyClick(m_shown.window(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasActiveFocus());
}

namespace {

// A sheet of profiles, each with an edit button whose menu deletes it, as
// the tunnels sheet's profiles are: the button that opened the menu goes
// with its row.
const QByteArray deletingMenuQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        visible: true
        OttavThemeInstaller {}
        OttavPopupStack {}
        ListModel {
            id: profiles
            ListElement { name: "one" }
            ListElement { name: "two" }
            ListElement { name: "three" }
        }
        OttavCapsuleButtonStyle { objectName: "sheetOpener"; x: 20; y: 20; text: "Profiles"; onClicked: sheet.present() }
        OttavCapsuleButtonStyle { objectName: "behind"; x: 20; y: 80; text: "Behind" }
        OttavSheet {
            id: sheet
            content: Component {
                Page {
                    header: OttavSheetToolBar {
                        title: "Profiles"
                        trailing: OttavToolButton { objectName: "sheetDone"; text: "Done"; onClicked: sheet.close() }
                    }
                    Column {
                        Repeater {
                            model: profiles
                            OttavCapsuleButtonStyle {
                                required property int index
                                required property string name
                                objectName: "edit_" + name
                                text: "\u270E " + name
                                onClicked: menu.popup(this, 0, height)
                                OttavMenu {
                                    id: menu
                                    MenuItem { text: "Delete"; onTriggered: profiles.remove(index) }
                                }
                            }
                        }
                    }
                }
            }
        }
    })";

} // namespace

// A menu whose entry takes away the button that opened it leaves the
// keyboard in the sheet, with its ring: on the next control where there is
// one, on the sheet's own Done once the last row has gone; Escape then
// still closes the sheet and gives the keyboard back to what opened it.
TEST(SheetKeyboardFallback, AMenuThatDeletesItsOwnRowLeavesTheKeyboardInTheSheet)
{
    CollectedWarnings warnings;
    ScopedUserDefaults defaults;
    InlineQmlWindow shown;
    ASSERT_NE(shown.show(deletingMenuQml, {640, 720}), nullptr);
    QQuickWindow *window = shown.window();
    const auto press = [&](Qt::Key key) { QTest::keyClick(window, key); };
    const auto focusedName = [&] { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); };

    QQuickItem *opener = shown.shown(u"sheetOpener"_s);
    ASSERT_NE(opener, nullptr);
    opener->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_NE(shown.shown(u"edit_two"_s), nullptr);

    // Deleted, each by its own menu; what takes the keyboard then.
    const QList<std::pair<QString, QString>> deletions{
        {u"edit_two"_s, u"edit_three"_s}, {u"edit_one"_s, u"edit_three"_s}, {u"edit_three"_s, u"sheetDone"_s}};
    for (const auto &[deleted, next] : deletions) {
        SCOPED_TRACE(deleted.toStdString());
        QQuickItem *edit = shown.shown(deleted);
        ASSERT_NE(edit, nullptr);
        edit->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        // The menu takes the keyboard, on its first entry.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->hasActiveFocus() && window->activeFocusItem(); }));
        press(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return focusedName() == next; }))
            << (window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "nothing") << " "
            << focusedName().toStdString();
        EXPECT_TRUE(window->activeFocusItem()->property("visualFocus").toBool()) << "no ring";
    }

    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opener->hasActiveFocus(); })) << focusedName().toStdString();
    EXPECT_TRUE(warnings.fromQml().isEmpty()) << warnings.fromQml().join(u'\n').toStdString();
}
