#include "RealMainWindow.h"

#include "terminal/SSHTerminalView.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class RealWindowKeyBar : public RealMainWindow
{
};

TEST_F(RealWindowKeyBar, EscAndArrowsReachVim)
{
    QObject *screenModel = nullptr;
    SSHTerminalView *terminal = openConnectedSession(1, u"vim"_s, screenModel);
    ASSERT_TRUE(terminal);

    terminal->send("vim -u NONE -N -c 'set showmode'\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(terminal).contains(u"~\n"_s); }, screenTimeoutMs)) << screenText(terminal).toStdString();
    terminal->send("iabcdef");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(terminal).contains(u"-- INSERT --"_s); }, screenTimeoutMs));

    // A click on the terminal gives it the keyboard, which brings up the bar.
    ASSERT_TRUE(xclick(terminal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasActiveFocus(); })) << "the click did not focus the terminal";
    QQuickItem *esc = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (esc = m_main.item(u"accessoryKey_escape"_s)) && esc->isVisible(); }));

    ASSERT_TRUE(xclick(esc));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screenText(terminal).contains(u"-- INSERT --"_s); }, screenTimeoutMs))
        << "Esc did not leave insert mode";
    const int column = terminal->emulator()->cursorPosition().x();
    ASSERT_TRUE(xclick(m_main.item(u"accessoryKey_arrowLeft"_s)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal->emulator()->cursorPosition().x() == column - 1; }, screenTimeoutMs))
        << "the left arrow did not move the cursor from column " << column;
    terminal->send("\x1b:q!\r");
}

} // namespace
