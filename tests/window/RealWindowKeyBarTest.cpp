#include "RealMainWindow.h"
#include "window/support/RealWindow.h"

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

// A drag on the bar scrolls it and is never a tap: the key it starts on
// sends nothing, also a key that acts as soon as it is held. A key typed
// afterwards on the X server's keyboard reaches the shell after whatever
// the drag sent.
TEST_F(RealWindowKeyBar, ADragThatStartsOnAKeySendsNothing)
{
    QObject *screenModel = nullptr;
    SSHTerminalView *terminal = openConnectedSession(1, u"drag"_s, screenModel);
    ASSERT_TRUE(terminal);
    terminal->send("PS1='$ '; echo HISTORY\r");
    ASSERT_TRUE(xclick(terminal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasActiveFocus(); })) << "the click did not focus the terminal";
    // The line being edited.
    const auto line = [&] {
        return terminal->emulator()->screenLine(terminal->emulator()->cursorPosition().y()).text().trimmed();
    };

    // Towards the row's start, where it cannot scroll, and into it; the
    // arrow would recall `echo HISTORY`.
    const std::pair<const char *, qreal> drags[] = {{"backspace", 100}, {"arrowUp", -100}};
    for (const auto &[key, distance] : drags) {
        SCOPED_TRACE(key);
        terminal->send("\x15" "echo DRAGRET");
        ASSERT_TRUE(QTest::qWaitFor([&] { return line() == u"$ echo DRAGRET"_s; }, screenTimeoutMs))
            << screenText(terminal).toStdString();
        QQuickItem *pressed = m_main.item(u"accessoryKey_"_s + QString::fromLatin1(key));
        ASSERT_TRUE(pressed && pressed->isVisible());
        const QPointF start = pressed->mapToScene(QPointF(pressed->width() / 2, pressed->height() / 2));
        ASSERT_TRUE(RealWindow::drag(m_main, start, start + QPointF(distance, 0)));
        ASSERT_TRUE(RealWindow::type(u"X"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return line().endsWith(u'X'); }, screenTimeoutMs))
            << screenText(terminal).toStdString();
        EXPECT_EQ(line().toStdString(), "$ echo DRAGRETX");
    }
}

} // namespace
