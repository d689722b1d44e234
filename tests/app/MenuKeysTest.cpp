#include "support/CollectedWarnings.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/InlineQmlWindow.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/app/ShownMainWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A menu as the paperclip menu is: a heading, then a disabled entry first
// (a camera's, with no camera), entries that can be chosen, a separator
// and another disabled entry between them, and enough entries after them
// that the menu scrolls in the test's short window.
const QByteArray menuQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        visible: true
        property string chosen
        OttavThemeInstaller {}
        OttavPopupStack {}
        OttavCapsuleButtonStyle {
            objectName: "menuButton"
            x: 20
            y: 20
            text: "Menu"
            focus: true
            onClicked: menu.popup(this, 0, height)
            OttavMenu {
                id: menu
                objectName: "menu"
                Label { text: "Attachments" }
                MenuItem { objectName: "takePhoto"; text: "Take Photo…"; enabled: false }
                MenuItem { objectName: "upload"; text: "Upload File…"; onTriggered: chosen = objectName }
                MenuSeparator {}
                MenuItem { objectName: "recordVideo"; text: "Record Video…"; enabled: false }
                MenuItem { objectName: "refresh"; text: "Refresh"; onTriggered: chosen = objectName }
                Repeater {
                    model: 12
                    MenuItem { required property int index; text: "Entry " + index }
                }
            }
        }
    })";

class MenuKeys : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(m_shown.show(menuQml, {480, 320}), nullptr); }

    QObject *menu() const { return m_shown.window()->findChild<QObject *>(u"menu"_s); }
    // The entry the menu's highlight is on, and the one its ring is drawn
    // around; empty for none.
    QString highlighted() const
    {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu(), "itemAt", Q_RETURN_ARG(QQuickItem *, entry),
                                  Q_ARG(int, menu()->property("currentIndex").toInt()));
        return entry ? entry->objectName() : QString();
    }
    QString ringed() const
    {
        auto *list = menu()->property("contentItem").value<QQuickItem *>();
        QQuickItem *ring = ShownMainWindow::childOf(list, u"menuFocusRing"_s);
        if (!ring || !ring->isVisible())
            return {};
        const QPointF centre = ring->mapToItem(list, ring->boundingRect().center());
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem *, entry),
                                  Q_ARG(qreal, centre.x() + list->property("contentX").toReal()),
                                  Q_ARG(qreal, centre.y() + list->property("contentY").toReal()));
        return entry ? entry->objectName() : QString();
    }
    // Whether the ring comes round that entry, once the list has drawn it
    // there.
    bool ringComesTo(const QString &entry)
    {
        return QTest::qWaitFor([&] { return m_shown.rendered() && ringed() == entry; });
    }
    void press(Qt::Key key) { QTest::keyClick(m_shown.window(), key); }
    bool isOpen() const { return menu()->property("opened").toBool(); }

    CollectedWarnings m_warnings;
    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    InlineQmlWindow m_shown;
};

} // namespace

// Opened by keys, a menu shows at once the entry Return chooses: its first
// one that can be chosen, past a heading and a disabled entry. The arrows
// skip the separator and the disabled entries, and the ring stays on the
// entry that Return chooses, also in a menu that scrolls (the list's own
// arrows had moved the ring onto a disabled entry, where Return did
// nothing).
TEST_F(MenuKeys, AMenuOpenedByKeysRingsItsFirstChoosableEntryAndTheArrowsSkipTheRest)
{
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen(); }));
    ASSERT_TRUE(menu()->property("contentItem").value<QQuickItem *>()->property("interactive").toBool())
        << "the menu does not scroll in this window";
    EXPECT_EQ(highlighted(), u"upload"_s);
    EXPECT_TRUE(ringComesTo(u"upload"_s)) << ringed().toStdString();

    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), u"refresh"_s);
    EXPECT_TRUE(ringComesTo(u"refresh"_s)) << ringed().toStdString();
    press(Qt::Key_Up);
    EXPECT_EQ(highlighted(), u"upload"_s);
    EXPECT_TRUE(ringComesTo(u"upload"_s)) << ringed().toStdString();
    press(Qt::Key_Up);
    EXPECT_EQ(highlighted(), u"upload"_s) << "Up went to a disabled entry or a heading";
    EXPECT_TRUE(ringComesTo(u"upload"_s)) << ringed().toStdString();

    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isOpen(); }));
    EXPECT_EQ(m_shown.window()->property("chosen").toString(), u"refresh"_s);
    EXPECT_TRUE(m_warnings.fromQml().isEmpty()) << m_warnings.fromQml().join(u'\n').toStdString();
}

// Opened by a click, a menu highlights nothing until a key or the pointer
// says where.
TEST_F(MenuKeys, AMenuOpenedByAClickHighlightsNothing)
{
    m_shown.click(m_shown.shown(u"menuButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen(); }));
    ASSERT_TRUE(m_shown.rendered());
    EXPECT_EQ(menu()->property("currentIndex").toInt(), -1);
    EXPECT_EQ(ringed(), QString());
}
