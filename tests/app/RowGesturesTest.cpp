#include "support/app/InlineQmlWindow.h"
#include "support/app/ShownMainWindow.h"
#include "support/ScopedUserDefaults.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A long list of swipe rows like the app's (a star, the row's main button
// and an edit button; two leading actions and one trailing), the last
// twenty of them without actions.
const QByteArray rowsQml = R"(
    import QtQuick
    import QtQuick.Controls
    import QtQuick.Layouts
    import Ottavel
    ApplicationWindow {
        id: root
        visible: true
        property int opened: -1
        property int edited: -1
        property int starred: -1
        property int menus: 0
        property int sheetMenus: 0
        readonly property Popup cover: sheet
        property string action
        OttavThemeInstaller {}
        OttavListView {
            id: list
            objectName: "rows"
            width: parent.width
            height: parent.height
            model: 200
            delegate: OttavSwipeRow {
                id: entry
                required property int index
                objectName: "row" + index
                width: ListView.view.width
                leftPadding: 16
                rightPadding: 16
                swipeEnabled: index < 180
                onMenuRequested: root.menus += 1
                RowLayout {
                    width: parent.width
                    OttavIconButtonStyle {
                        objectName: "star" + entry.index
                        text: "\u2606"
                        onClicked: root.starred = entry.index
                    }
                    OttavRowButtonStyle {
                        objectName: "main" + entry.index
                        Layout.fillWidth: true
                        implicitHeight: 44
                        text: "Row " + entry.index
                        onClicked: root.opened = entry.index
                    }
                    OttavIconButtonStyle {
                        objectName: "edit" + entry.index
                        text: "\u2630"
                        onClicked: root.edited = entry.index
                    }
                }
                leading: Row {
                    height: parent.height
                    HostSwipeAction { objectName: "favorite" + entry.index; text: "Favorite"; tint: "orange"
                                      onTriggered: { entry.close(); root.action = "favorite" } }
                    HostSwipeAction { text: "Files"; tint: "purple"; onTriggered: root.action = "files" }
                }
                trailing: Row {
                    height: parent.height
                    HostSwipeAction { objectName: "delete" + entry.index; text: "Delete"; tint: "red"
                                      onTriggered: root.action = "delete" }
                }
            }
        }
        // A sheet over the list with a row of its own, as the file
        // browser's over the host list.
        Popup {
            id: sheet
            anchors.centerIn: parent
            width: parent.width - 40
            height: parent.height - 40
            modal: true
            OttavSwipeRow {
                width: parent.width
                onMenuRequested: root.sheetMenus += 1
                Label {
                    objectName: "sheetRow"
                    width: parent.width
                    height: 600
                    text: "A row in the sheet"
                }
            }
        }
    })";

class RowGestures : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(m_shown.show(rowsQml, {390, 844}), nullptr); }

    QQuickItem *item(const QString &name) { return m_shown.shown(name); }
    // The property of the shown item of that name; invalid (with a test
    // failure) when none is shown.
    QVariant read(const QString &name, const char *property)
    {
        QQuickItem *found = item(name);
        return found ? found->property(property) : QVariant();
    }
    int number(const char *name) { return m_shown.window()->property(name).toInt(); }
    // The row is looked up anew each time: the list may have made it again.
    bool settlesAt(const QString &row, qreal offset)
    {
        return QTest::qWaitFor([&] {
            const QQuickItem *shown = ShownMainWindow::childOf(m_shown.window()->contentItem(), row);
            return shown && qFuzzyCompare(shown->property("offset").toReal() + 1, offset + 1);
        });
    }

    ScopedUserDefaults m_defaults;
    InlineQmlWindow m_shown;
};

} // namespace

// A press that moves past the drag distance is never a tap: sideways it opens
// the row's actions wherever it started, up or down it scrolls the list.
TEST_F(RowGestures, DragsOpenActionsOrScrollAndNeverTap)
{
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        ASSERT_NE(m_shown.show(rowsQml, {390, 844}), nullptr);
        const qreal leadingWidth = 2 * 84;

        m_shown.drag(item(u"main1"_s), {150, 0}, touch);
        EXPECT_TRUE(settlesAt(u"row1"_s, leadingWidth)) << read(u"row1"_s, "offset").toReal();
        EXPECT_EQ(number("opened"), -1) << "the drag connected";
        EXPECT_FALSE(read(u"main1"_s, "down").toBool()) << "the row button still looks held";
        // A tap on the open row closes it and does nothing else.
        touch ? m_shown.tap(item(u"main1"_s)) : m_shown.click(item(u"main1"_s));
        EXPECT_TRUE(settlesAt(u"row1"_s, 0));
        EXPECT_EQ(number("opened"), -1);

        // From the small buttons too, in both directions.
        m_shown.drag(item(u"edit1"_s), {-120, 0}, touch);
        EXPECT_TRUE(settlesAt(u"row1"_s, -84));
        EXPECT_EQ(number("edited"), -1);
        touch ? m_shown.tap(item(u"delete1"_s)) : m_shown.click(item(u"delete1"_s));
        EXPECT_EQ(m_shown.window()->property("action").toString(), u"delete"_s);
        m_shown.drag(item(u"star2"_s), {150, 0}, touch);
        EXPECT_TRUE(settlesAt(u"row2"_s, leadingWidth));
        EXPECT_EQ(number("starred"), -1);
        touch ? m_shown.tap(item(u"favorite2"_s)) : m_shown.click(item(u"favorite2"_s));
        EXPECT_EQ(m_shown.window()->property("action").toString(), u"favorite"_s);
        EXPECT_TRUE(settlesAt(u"row2"_s, 0)) << "the action closed its row";

        // A short drag that is let go before half the actions springs back.
        m_shown.drag(item(u"main3"_s), {40, 0}, touch);
        EXPECT_TRUE(settlesAt(u"row3"_s, 0));
        EXPECT_EQ(number("opened"), -1);

        QQuickItem *list = item(u"rows"_s);
        ASSERT_NE(list, nullptr);
        m_shown.drag(item(u"main5"_s), {0, -300}, touch);
        // Pressed only once the list has come to rest, where the rows stay.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return list->property("contentY").toReal() > 100 && !list->property("moving").toBool(); }));
        EXPECT_EQ(number("opened"), -1);

        // A tap still taps, on rows where the list came to rest: how far a
        // drag flicks it depends on how fast the moves came.
        int middle = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, middle), Q_ARG(qreal, list->width() / 2),
                                  Q_ARG(qreal, list->property("contentY").toReal() + list->height() / 2));
        ASSERT_GE(middle, 0);
        const QString row = QString::number(middle);
        const QString next = QString::number(middle + 1);
        touch ? m_shown.tap(item(u"main"_s + row)) : m_shown.click(item(u"main"_s + row));
        EXPECT_TRUE(QTest::qWaitFor([&] { return number("opened") == middle; }));
        touch ? m_shown.tap(item(u"edit"_s + next)) : m_shown.click(item(u"edit"_s + next));
        EXPECT_EQ(number("edited"), middle + 1);
    }
}

// Rows without actions take sideways drags as nothing; a press that stays
// within the drag distance is still a tap.
TEST_F(RowGestures, ARowDraggedSidewaysWithoutActionsIsNoTap)
{
    QQuickItem *list = item(u"rows"_s);
    ASSERT_NE(list, nullptr);
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    QQuickItem *main = item(u"main195"_s);
    ASSERT_NE(main, nullptr);
    m_shown.drag(main, {60, 0});
    m_shown.drag(main, {-60, 4}, true);
    EXPECT_EQ(number("opened"), -1);
    EXPECT_FALSE(read(u"main195"_s, "down").toBool());
    EXPECT_EQ(read(u"row195"_s, "offset").toReal(), 0);
    m_shown.drag(main, {3, 2});
    EXPECT_EQ(number("opened"), 195);
}

// A right click asks for the row's menu, unless a sheet covers the row: Qt
// hands the press to the handlers under the sheet too.
TEST_F(RowGestures, ARightClickInASheetOpensNoMenuOfTheRowBelow)
{
    QQuickItem *main = item(u"main2"_s);
    ASSERT_NE(main, nullptr);
    const QPoint at = main->mapToScene(main->boundingRect().center()).toPoint();
    ASSERT_TRUE(m_shown.rendered());
    QTest::mouseClick(m_shown.window(), Qt::RightButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return number("menus") == 1; }));

    QObject *cover = m_shown.window()->property("cover").value<QObject *>();
    QMetaObject::invokeMethod(cover, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cover->property("opened").toBool(); }));
    ASSERT_NE(item(u"sheetRow"_s), nullptr);
    ASSERT_TRUE(m_shown.rendered());
    QTest::mouseClick(m_shown.window(), Qt::RightButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return number("sheetMenus") == 1; }));
    EXPECT_EQ(number("menus"), 1);
}

// Long lists scroll by wheel, answer Home, End, Page Up and Page Down, and
// show where they are.
TEST_F(RowGestures, ListsPageByKeyboardAndWheelAndShowAScrollBar)
{
    QQuickItem *list = item(u"rows"_s);
    ASSERT_NE(list, nullptr);
    QQuickItem *bar = nullptr;
    for (QQuickItem *child : list->childItems()) {
        if (child->inherits("QQuickScrollBar"))
            bar = child;
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LT(bar->property("size").toReal(), 0.2);

    const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    QWheelEvent wheel(over, m_shown.window()->mapToGlobal(over), {}, {0, -360}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(m_shown.window(), &wheel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentY").toReal() > 50; }));

    list->forceActiveFocus();
    const auto current = [&] { return list->property("currentIndex").toInt(); };
    const auto showsRow = [&](int row) {
        QQuickItem *shownRow = m_shown.shown(u"row"_s + QString::number(row));
        if (!shownRow)
            return false;
        const QRectF inList = shownRow->mapRectToItem(list, shownRow->boundingRect());
        return inList.top() >= -1 && inList.bottom() <= list->height() + 1;
    };
    QTest::keyClick(m_shown.window(), Qt::Key_End);
    EXPECT_EQ(current(), 199);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsRow(199); }));
    QTest::keyClick(m_shown.window(), Qt::Key_PageUp);
    const int pageUp = current();
    EXPECT_LT(pageUp, 190);
    EXPECT_GT(pageUp, 170);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsRow(pageUp); }));
    QTest::keyClick(m_shown.window(), Qt::Key_Home);
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentY").toReal() <= 0; }));
    // The first Page Down from the top already scrolls a screenful.
    QTest::keyClick(m_shown.window(), Qt::Key_PageDown);
    EXPECT_GT(current(), 8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsRow(current()); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentY").toReal() > list->height() / 2; }));
}
