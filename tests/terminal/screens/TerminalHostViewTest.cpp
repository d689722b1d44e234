#include "accessorykeys/TerminalAccessoryKey.h"
#include "theme/OttavThemePalette.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalAccessoryBar.h"
#include "terminal/TerminalHostView.h"
#include "support/HostFixtures.h"
#include "support/ScopedUserDefaults.h"
#include "support/terminal/ScriptedTerminalConnections.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A shown offscreen window for a terminal whose host view loads the
// accessory bar from the QML module; the terminal connects through scripted
// connections.
class TerminalHostViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(480, 640);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A terminal of the scripted connections, for a host view to take.
    SSHTerminalView *makeTerminal()
    {
        engine.addImportPath(u"qrc:/"_s);
        return new SSHTerminalView(testHost(2, u"Db"_s), std::nullopt, std::nullopt, OttavThemePalette::systemDark(),
                                   12, 5000, TerminalAccessoryKey::defaultKeys(), {connections.factory(), nullptr});
    }

    ScopedUserDefaults defaults;
    ScriptedTerminalConnections connections;
    QQuickWindow window;
    QQmlEngine engine;
};

} // namespace

TEST_F(TerminalHostViewTest, KeepsTheTerminalAboveTheKeyboardAndTheBar)
{
    SSHTerminalView *terminal = makeTerminal();
    QList<double> positions;
    SSHTerminalView::Callbacks callbacks;
    callbacks.onScrollPositionChanged = [&](double position) { positions.append(position); };
    terminal->setCallbacks(callbacks);
    TerminalHostView host(terminal, &engine, window.contentItem());
    host.setSize({480, 640});
    terminal->activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasActiveFocus(); }));
    const double bar = TerminalAccessoryBar::barHeight;
    ASSERT_NE(host.accessoryBarItem(), nullptr);
    EXPECT_EQ(host.bottomInset(), bar) << "the bar sits at the bottom while the terminal has focus";
    EXPECT_EQ(terminal->height(), 640 - bar);

    // Fill the scrollback, then look at older rows.
    connections.last().succeed();
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += "row " + QByteArray::number(i) + "\r\n";
    connections.last().output(lines);
    terminal->scrollToRow(100);
    const QString topText = terminal->emulator()->line(100).text();

    // A keyboard over the lower 300 points lifts the terminal above it and
    // the bar riding on it; the same rows stay in view.
    host.keyboardFrameDidChange(QRectF(0, 640 - 300, 480, 300));
    EXPECT_EQ(host.bottomInset(), 300 + bar);
    EXPECT_EQ(host.accessoryBarItem()->y(), 640 - 300 - bar);
    EXPECT_EQ(terminal->height(), 640 - 300 - bar);
    EXPECT_EQ(terminal->emulator()->line(terminal->emulator()->viewportTop()).text(), topText);

    host.keyboardFrameDidChange(QRectF(0, 640 - 100, 480, 100));
    EXPECT_EQ(host.bottomInset(), 100 + bar);

    // At the live end the terminal stays there and says so.
    terminal->scrollToLiveEnd();
    positions.clear();
    host.keyboardFrameDidChange({});
    EXPECT_EQ(host.bottomInset(), bar);
    ASSERT_FALSE(positions.isEmpty());
    EXPECT_EQ(positions.last(), 1.0);

    // Without focus the bar goes and the terminal reaches the bottom.
    terminal->resignFocus();
    EXPECT_EQ(host.accessoryBarItem(), nullptr);
    EXPECT_EQ(host.bottomInset(), 0);
    EXPECT_EQ(terminal->height(), 640);
}

// Where no on-screen keyboard comes and goes, a focus change leaves the
// terminal's size alone: the bar stays while the terminal has room for it,
// and a host too short for both gives the terminal every row.
TEST_F(TerminalHostViewTest, OnADesktopTheBarStaysWhateverHasTheFocus)
{
    SSHTerminalView *terminal = makeTerminal();
    TerminalHostView host(terminal, &engine, window.contentItem());
    host.setSize({480, 640});
    terminal->activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasActiveFocus(); }));
    const double bar = TerminalAccessoryBar::barHeight;
    ASSERT_NE(host.accessoryBarItem(), nullptr);
    const int rows = terminal->emulator()->rows();
    EXPECT_EQ(terminal->height(), 640 - bar);

    terminal->resignFocus();
    ASSERT_FALSE(terminal->hasActiveFocus());
    EXPECT_NE(host.accessoryBarItem(), nullptr);
    EXPECT_EQ(terminal->emulator()->rows(), rows) << "taking the focus away resized the terminal";
    EXPECT_FALSE(host.accessoryBarItem()->findChild<QQuickItem *>(u"dismissKeyboardButton"_s)->isVisible())
        << "a desktop has no on-screen keyboard to put away";

    const double row = terminal->cellSize().height();
    host.setHeight(bar + (TerminalHostView::minimumRowsBesideBar - 0.5) * row);
    EXPECT_EQ(host.accessoryBarItem(), nullptr);
    EXPECT_EQ(terminal->height(), host.height());
    host.setHeight(bar + TerminalHostView::minimumRowsBesideBar * row);
    EXPECT_NE(host.accessoryBarItem(), nullptr);
    EXPECT_EQ(terminal->height(), TerminalHostView::minimumRowsBesideBar * row);
}
