#include "support/app/InlineQmlWindow.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/app/ShownMainWindow.h"
#include "support/ScopedUserDefaults.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A menu of 24 entries under a toolbar button, opened as the
// terminal's paperclip menu is: taller than the window below the button.
const QByteArray menuQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        visible: true
        OttavThemeInstaller {}
        OttavPopupStack {}
        Button {
            objectName: "menuButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            y: 60
            text: "Menu"
            onClicked: longMenu.open()
            OttavMenu {
                id: longMenu
                objectName: "longMenu"
                y: parent.height
                Label {
                    text: "Clipboard"
                }
                Repeater {
                    model: 24
                    MenuItem {
                        required property int index
                        objectName: "entry" + index
                        text: "Entry " + index
                    }
                }
            }
        }
    })";

// A picker of 30 rows in a scrolling form, as the Settings sheet's theme
// picker is: the form is longer than the window, so a drag or a wheel that
// reached it would move it.
const QByteArray pickerQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        visible: true
        OttavThemeInstaller {}
        OttavPopupStack {}
        OttavThemedScrollContent {
            objectName: "form"
            anchors.fill: parent
            contentWidth: availableWidth
            Column {
                width: 320
                spacing: 10
                Item {
                    width: 1
                    height: 40
                }
                HostFormPicker {
                    id: picker
                    objectName: "longPicker"
                    width: 320
                    title: "Theme"
                    options: Array.from({ length: 30 }, (_, index) => ({ value: index, title: "Row " + index }))
                    value: 0
                    onPicked: chosen => value = chosen
                }
                Item {
                    width: 1
                    height: 2000
                }
            }
        }
    })";

class MenuScrolling : public ::testing::Test
{
protected:
    QQuickItem *open(QSize size)
    {
        if (!m_shown.show(menuQml, size))
            return nullptr;
        m_shown.click(m_shown.shown(u"menuButton"_s));
        return m_shown.shown(u"entry23"_s);
    }
    bool inWindow(QQuickItem *item)
    {
        m_shown.rendered();
        const QRectF at = item->mapRectToScene(item->boundingRect());
        return at.top() >= 0 && at.bottom() <= m_shown.window()->height();
    }
    void wheel(QQuickItem *over, int degrees)
    {
        ASSERT_TRUE(m_shown.rendered());
        const QPointF at = over->mapToScene(over->boundingRect().center());
        QWheelEvent event(at, m_shown.window()->mapToGlobal(at), {}, {0, -degrees * 8}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The view takes the wheel's speed from the time since the last turn.
        event.setTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
        QGuiApplication::sendEvent(m_shown.window(), &event);
    }

    // Whether the popup on top lies within the window, clear of its edges
    // by the inset menus and pickers keep.
    ::testing::AssertionResult keepsInset(QQuickItem *popupItem)
    {
        m_shown.rendered();
        const QRectF at = popupItem->mapRectToScene(popupItem->boundingRect());
        const QRectF room = QRectF(QPointF(), m_shown.window()->size()).adjusted(inset, inset, -inset, -inset);
        if (room.contains(at))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                             << at.height() << " in a window of " << m_shown.window()->width() << "x"
                                             << m_shown.window()->height();
    }

    static constexpr qreal inset = 12;
    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    InlineQmlWindow m_shown;
};

} // namespace

// A menu taller than the window fits in it and scrolls, with a scroll bar
// that says so: its last entry comes into view by the wheel, and by the
// keyboard (Up from no entry goes to the last one).
TEST_F(MenuScrolling, AMenuTallerThanTheWindowScrollsToItsLastEntry)
{
    for (const QSize size : {QSize(1280, 400), QSize(853, 320)}) {
        SCOPED_TRACE(std::to_string(size.height()));
        QQuickItem *last = open(size);
        ASSERT_NE(last, nullptr);
        QQuickItem *first = m_shown.shown(u"entry0"_s);
        ASSERT_NE(first, nullptr);
        ASSERT_FALSE(inWindow(last)) << "the menu fits the window";
        EXPECT_TRUE(keepsInset(first->parentItem()->parentItem()->parentItem()));
        QQuickItem *bar = m_shown.shown(u"scrollBarThumb"_s);
        ASSERT_NE(bar, nullptr) << "nothing shows that the menu scrolls";
        // Over the middle of the entries, wherever they have scrolled to.
        QQuickItem *entries = first->parentItem()->parentItem();
        for (int turn = 0; turn < 100 && !inWindow(last); ++turn)
            ASSERT_NO_FATAL_FAILURE(wheel(entries, 120));
        // Judged once the scroll has come to rest, where it stays.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_shown.rendered() && !entries->property("moving").toBool(); }));
        EXPECT_TRUE(inWindow(last)) << "the wheel did not bring the last entry into view, or it did not stay";

        QQuickItem *again = open(size);
        ASSERT_NE(again, nullptr);
        QTest::keyClick(m_shown.window(), Qt::Key_Up);
        EXPECT_TRUE(QTest::qWaitFor([&] { return inWindow(again); })) << "Up did not bring the last entry into view";
    }
}

// A picker's list longer than the room below and above its box stays whole
// in the window and scrolls by itself, as a menu does: a scroll bar, the
// wheel, a drag on the rows and the arrow keys bring its last row into
// view, while the form behind it stays where it was and the list stays by
// its box. At 1024x320 and at 512x160 (the same window at scale 2) the list
// was cut off, had no scroll bar and ignored the wheel, and a drag on it
// scrolled the form, leaving the list hanging away from its box.
TEST_F(MenuScrolling, APickersLongListFitsTheWindowAndScrollsItself)
{
    enum class Way { Wheel, Drag, Keys };
    for (const QSize size : {QSize(1024, 320), QSize(512, 160)}) {
        for (const Way way : {Way::Wheel, Way::Drag, Way::Keys}) {
            SCOPED_TRACE(std::to_string(size.height()) + " by " + std::to_string(int(way)));
            ASSERT_TRUE(m_shown.show(pickerQml, size));
            QQuickItem *box = ShownMainWindow::childOf(m_shown.shown(u"longPicker"_s), u"pickerBox"_s);
            ASSERT_NE(box, nullptr);
            QQuickItem *form = m_shown.shown(u"form"_s)->property("contentItem").value<QQuickItem *>();
            ASSERT_NE(form, nullptr);
            m_shown.click(box);
            auto *popup = box->property("popup").value<QObject *>();
            ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }));
            auto *list = popup->property("contentItem").value<QQuickItem *>();
            ASSERT_NE(list, nullptr);
            QQuickItem *popupItem = list->parentItem();
            EXPECT_TRUE(keepsInset(popupItem));
            QQuickItem *thumb = ShownMainWindow::childOf(popupItem, u"scrollBarThumb"_s);
            ASSERT_TRUE(thumb && thumb->isVisible()) << "nothing shows that the list scrolls";
            const QPointF besideBox = popupItem->mapToItem(box, {});
            const qreal formAt = form->property("contentY").toReal();
            // The row as the view has placed it: a row the view is still
            // making in the background lies at the top of the list until then.
            const auto lastShown = [&] {
                m_shown.rendered();
                QQuickItem *last = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, 29));
                return last && list->mapRectFromItem(last, last->boundingRect()).bottom() <= list->height() + 0.5
                       && !list->property("moving").toBool();
            };
            for (int turn = 0; turn < 100 && !lastShown(); ++turn) {
                if (way == Way::Wheel)
                    ASSERT_NO_FATAL_FAILURE(wheel(list, 120));
                else if (way == Way::Drag)
                    m_shown.drag(list, QPoint(0, -int(list->height() / 2)));
                else
                    QTest::keyClick(m_shown.window(), Qt::Key_Down);
                ASSERT_TRUE(QTest::qWaitFor([&] { return m_shown.rendered() && !list->property("moving").toBool(); }));
            }
            EXPECT_TRUE(QTest::qWaitFor(lastShown)) << "the list's last row never came into view";
            EXPECT_EQ(form->property("contentY").toReal(), formAt) << "the form behind the list scrolled";
            EXPECT_EQ(popupItem->mapToItem(box, {}), besideBox) << "the list moved away from its box";
            EXPECT_TRUE(popup->property("opened").toBool());
        }
    }
}
