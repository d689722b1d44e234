#include "support/app/InlineQmlWindow.h"
#include "support/app/ScopedOttavelApp.h"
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
