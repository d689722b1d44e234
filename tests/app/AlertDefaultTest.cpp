#include "support/CollectedWarnings.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/InlineQmlWindow.h"
#include "support/app/ScopedOttavelApp.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A question as the file browser's Delete asks it, over a button that
// counts its presses, and the answers it was given.
const QByteArray questionQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        visible: true
        property bool asking
        property int deleted
        property int pressesBehind
        OttavThemeInstaller {}
        OttavPopupStack {}
        OttavCapsuleButtonStyle {
            objectName: "behind"
            anchors.fill: parent
            text: "Behind"
            onClicked: pressesBehind++
        }
        OttavAlert {
            objectName: "question"
            title: "Delete"
            message: "Delete “notes.txt”?"
            wanted: asking
            onClosed: asking = false
            defaultItem: cancel
            OttavCapsuleButtonStyle {
                objectName: "delete"
                text: "Delete"
                tone: OttavCapsuleButtonStyle.Destructive
                focusPolicy: Qt.TabFocus
                onClicked: { deleted++; asking = false }
            }
            OttavCapsuleButtonStyle {
                id: cancel
                objectName: "cancel"
                text: "Cancel"
                tone: OttavCapsuleButtonStyle.Neutral
                onClicked: asking = false
            }
        }
    })";

class AlertDefault : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(m_shown.show(questionQml, {640, 480}), nullptr); }

    QQuickWindow *window() const { return m_shown.window(); }
    QQuickItem *named(const QString &name) const { return window()->findChild<QQuickItem *>(name); }
    QObject *question() const { return window()->findChild<QObject *>(u"question"_s); }
    bool ask()
    {
        window()->setProperty("asking", true);
        return QTest::qWaitFor([&] { return question()->property("opened").toBool(); });
    }
    bool isAsking() const { return window()->property("asking").toBool(); }
    void press(Qt::Key key) { QTest::keyClick(window(), key); }

    CollectedWarnings m_warnings;
    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    InlineQmlWindow m_shown;
};

} // namespace

// Each time the question opens, the keyboard is on Cancel, with its ring
// when a key opened it: a Tab to Delete and an Escape left Delete for
// Return the next time, which then deleted.
TEST_F(AlertDefault, AQuestionOpensOnItsDefaultEveryTime)
{
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "opened after a key" : "opened after a click");
        if (!byKeys)
            m_shown.click(named(u"behind"_s));
        ASSERT_TRUE(ask());
        ASSERT_TRUE(QTest::qWaitFor([&] { return named(u"cancel"_s)->hasActiveFocus(); }));
        press(Qt::Key_Tab);
        ASSERT_TRUE(named(u"delete"_s)->hasActiveFocus());
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !question()->property("visible").toBool(); }));

        if (!byKeys)
            m_shown.click(named(u"behind"_s));
        ASSERT_TRUE(ask());
        QQuickItem *cancel = named(u"cancel"_s);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cancel->hasActiveFocus(); }))
            << "the keyboard stayed where Tab left it";
        EXPECT_EQ(cancel->property("visualFocus").toBool(), byKeys);
        press(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isAsking(); }));
        EXPECT_EQ(window()->property("deleted").toInt(), 0);
    }
    EXPECT_TRUE(m_warnings.fromQml().isEmpty()) << m_warnings.fromQml().join(u'\n').toStdString();
}

// A press beside a question does nothing, neither to the question nor to
// what lies under it: it is answered by its buttons, or by Escape with its
// safe answer.
TEST_F(AlertDefault, APressBesideAQuestionDoesNothing)
{
    ASSERT_TRUE(ask());
    const QPointF corner(4, 4);
    QTest::mouseClick(window(), Qt::LeftButton, {}, corner.toPoint());
    ASSERT_TRUE(m_shown.rendered());
    EXPECT_TRUE(question()->property("opened").toBool()) << "the press beside it put it away";
    EXPECT_TRUE(isAsking());
    EXPECT_EQ(window()->property("pressesBehind").toInt(), 0);
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isAsking(); }));
    EXPECT_EQ(window()->property("deleted").toInt(), 0);
}
