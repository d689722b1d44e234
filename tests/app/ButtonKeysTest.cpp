#include "support/app/InlineQmlWindow.h"
#include "support/ScopedUserDefaults.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ButtonStyle
{
    const char *type;
    // Set on both buttons.
    const char *settings;
};

// Two buttons of a style, as an alert holds them: the first has the
// keyboard from the start (the default), the second is reached with Tab.
QByteArray twoButtons(const ButtonStyle &style)
{
    return uR"(
        import QtQuick
        import QtQuick.Controls
        import Ottavel
        ApplicationWindow {
            visible: true
            property int defaultPresses: 0
            property int tabbedPresses: 0
            OttavThemeInstaller {}
            Column {
                x: 20
                y: 20
                width: 300
                spacing: 12
                %1 {
                    %2
                    objectName: "default"
                    width: parent.width
                    text: "Cancel"
                    focus: true
                    onClicked: defaultPresses++
                }
                %1 {
                    %2
                    objectName: "tabbed"
                    width: parent.width
                    text: "Trust"
                    onClicked: tabbedPresses++
                }
            }
        })"_s.arg(QLatin1StringView(style.type), QLatin1StringView(style.settings))
        .toUtf8();
}

const ButtonStyle styles[] = {
    {"OttavCapsuleButtonStyle", ""},
    {"OttavCapsuleButtonStyle", "tone: OttavCapsuleButtonStyle.Neutral"},
    {"OttavCapsuleButtonStyle", "size: OttavCapsuleButtonStyle.Compact"},
    {"OttavIconButtonStyle", "tone: OttavIconButtonStyle.Accent"},
    {"OttavRowButtonStyle", ""},
    {"OttavPressButtonStyle", ""},
    {"HostFormButton", ""},
    {"HostFormLinkRow", "symbol: \"K\""},
    {"OttavToolButton", ""},
};

class ButtonKeys : public ::testing::Test
{
protected:
    int presses(const char *which) const { return m_shown.window()->property(which).toInt(); }
    static bool ringShown(QQuickItem *button)
    {
        auto *ring = button->findChild<QQuickItem *>(u"buttonFocusRing"_s);
        return ring && ring->isVisible();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_shown.window(), key, modifiers);
    }

    ScopedUserDefaults m_defaults;
    InlineQmlWindow m_shown;
};

} // namespace

// Every button style: the default takes Return with no ring drawn; Tab
// moves the keyboard on, with a ring round the button it lands on, which
// Return, Enter and Space each press once; Shift+Tab takes the ring back.
TEST_F(ButtonKeys, ReturnPressesTheFocusedButtonOfEveryStyle)
{
    for (const ButtonStyle &style : styles) {
        SCOPED_TRACE(std::string(style.type) + " " + style.settings);
        ASSERT_NE(m_shown.show(twoButtons(style), {360, 240}), nullptr);
        QQuickItem *defaultButton = m_shown.shown(u"default"_s);
        QQuickItem *tabbed = m_shown.shown(u"tabbed"_s);
        ASSERT_TRUE(defaultButton && tabbed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return defaultButton->hasActiveFocus(); }));
        EXPECT_FALSE(ringShown(defaultButton)) << "a ring before the keyboard moved";
        press(Qt::Key_Return);
        EXPECT_EQ(presses("defaultPresses"), 1) << "Return did not press the default";

        press(Qt::Key_Tab);
        ASSERT_TRUE(tabbed->hasActiveFocus());
        EXPECT_TRUE(ringShown(tabbed));
        EXPECT_FALSE(ringShown(defaultButton));
        press(Qt::Key_Return);
        EXPECT_EQ(presses("tabbedPresses"), 1) << "Return";
        press(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(presses("tabbedPresses"), 2) << "Enter";
        press(Qt::Key_Space);
        EXPECT_EQ(presses("tabbedPresses"), 3) << "Space";
        EXPECT_EQ(presses("defaultPresses"), 1);

        press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(defaultButton->hasActiveFocus());
        EXPECT_TRUE(ringShown(defaultButton));
        EXPECT_FALSE(ringShown(tabbed));
    }
}

// A button that its own press disables hands the keyboard to the control
// named as its successor, and one that hides itself to the next control,
// each with the ring, since Tab brought the keyboard: the next Tab goes on
// from there, not from the window's first control. One that goes with
// what holds it (a sheet that closes) leaves the keyboard to that.
TEST_F(ButtonKeys, AButtonItsPressDisablesOrHidesHandsOnTheKeyboard)
{
    const struct
    {
        const char *name;
        const char *resetSettings;
        const char *keyboardAfter;
        const char *nextTab;
    } cases[] = {
        {"disabled", "keyboardSuccessor: size; onClicked: enabled = false", "size", "after"},
        {"hidden", "onClicked: visible = false", "after", "size"},
        {"hidden with its holder", "onClicked: holder.visible = false", "reset", nullptr},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(m_shown.show(uR"(
            import QtQuick
            import QtQuick.Controls
            import Ottavel
            ApplicationWindow {
                visible: true
                OttavThemeInstaller {}
                Column {
                    x: 20
                    y: 20
                    spacing: 12
                    OttavCapsuleButtonStyle { id: size; objectName: "size"; text: "Size"; focus: true }
                    Item {
                        id: holder
                        objectName: "holder"
                        width: reset.width
                        height: reset.height
                        OttavCapsuleButtonStyle { id: reset; objectName: "reset"; text: "Reset"; %1 }
                    }
                    OttavCapsuleButtonStyle { objectName: "after"; text: "After" }
                }
            })"_s.arg(QLatin1StringView(row.resetSettings)).toUtf8(),
                               {360, 240}),
                  nullptr);
        QQuickItem *size = m_shown.shown(u"size"_s);
        QQuickItem *reset = m_shown.shown(u"reset"_s);
        ASSERT_TRUE(size && reset);
        ASSERT_TRUE(QTest::qWaitFor([&] { return size->hasActiveFocus(); }));
        press(Qt::Key_Tab);
        ASSERT_TRUE(reset->hasActiveFocus());
        press(Qt::Key_Return);
        QQuickItem *focused = m_shown.window()->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->objectName().toStdString(), row.keyboardAfter);
        if (!row.nextTab)
            continue;
        EXPECT_TRUE(ringShown(focused));
        press(Qt::Key_Tab);
        focused = m_shown.window()->activeFocusItem();
        EXPECT_EQ(focused ? focused->objectName().toStdString() : "", row.nextTab);
    }
}
