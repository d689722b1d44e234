#include "terminal/SSHTerminalConnection.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalContainer.h"
#include "terminal/TerminalController.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextReadings.h"
#include "support/HostFixtures.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/terminal/ScriptedTerminalConnections.h"
#include "support/terminal/ShownTerminalContainer.h"
#include "support/SshdTestSuite.h"
#include "support/SshdHosts.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Kind = SSHConnectionError::Kind;

namespace {

bool settle(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// A container in an offscreen window; the terminal it makes connects
// through scripted connections unless a test says otherwise.
class TerminalContainerTest : public ::testing::Test
{
protected:

    TerminalContainer::Configuration configuration(SSHTerminalView::Callbacks callbacks = {})
    {
        TerminalContainer::Configuration configuration;
        configuration.host = testHost(1, u"Web"_s);
        configuration.theme = OttavThemePalette::systemDark();
        configuration.accessoryKeys = TerminalAccessoryKey::defaultKeys();
        configuration.controller = &controller;
        configuration.callbacks = std::move(callbacks);
        return configuration;
    }

    ScopedUserDefaults defaults;
    ScriptedTerminalConnections connections;
    TerminalController controller;
    ShownTerminalContainer shown{{480, 320}, connections.factory()};
    QQuickWindow &window = shown.window;
    TerminalContainer *&container = shown.container;
};

} // namespace

TEST_F(TerminalContainerTest, UpdatesReachTheRunningTerminal)
{
    ASSERT_TRUE(shown.exposed);
    int firstCloses = 0;
    SSHTerminalView::Callbacks first;
    first.onUnexpectedDisconnect = [&](const auto &) { ++firstCloses; };
    TerminalContainer::Configuration settings = configuration(first);
    settings.fontSize = 12;
    container->render(settings);
    SSHTerminalView *terminal = controller.view();
    ASSERT_NE(terminal, nullptr);
    ASSERT_EQ(connections.count(), 1);
    connections.last().succeed();
    QSignalSpy bars(terminal, &SSHTerminalView::accessoryBarChanged);
    QSignalSpy limits(terminal->emulator(), &TerminalEmulator::scrollbackLimitChanged);

    // Nothing that matters changed: a font within 0.01 points, the same keys
    // with a repeat, the same scrollback.
    settings.fontSize = 12.004;
    settings.accessoryKeys.append(settings.accessoryKeys.first());
    container->render(settings);
    EXPECT_EQ(terminal->appliedFontSize(), 12);
    EXPECT_EQ(bars.size(), 0);
    EXPECT_EQ(limits.size(), 0);

    // A larger font gives a smaller grid, which the connection hears about.
    const int columnsBefore = terminal->emulator()->columns();
    settings.fontSize = 14;
    settings.scrollbackLines = 3000;
    std::optional<SSHConnectionError> lastClose;
    SSHTerminalView::Callbacks second;
    second.onUnexpectedDisconnect = [&](const auto &error) { lastClose = error; };
    settings.callbacks = second;
    container->render(settings);
    EXPECT_LT(terminal->emulator()->columns(), columnsBefore);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto &resizes = connections.last().resizes;
        return !resizes.isEmpty()
            && resizes.last() == std::pair(terminal->emulator()->columns(), terminal->emulator()->rows());
    }));
    EXPECT_EQ(terminal->emulator()->scrollbackLimit(), 5000) << "3000 is no option";

    settings.accessoryKeys = {TerminalAccessoryKey::escape};
    container->render(settings);
    EXPECT_EQ(bars.size(), 1);

    // Closes go to the callbacks of the latest render.
    ASSERT_TRUE(settle([&] { return terminal->activeConnectionID().has_value(); }));
    connections.last().close(SSHConnectionError(Kind::TimedOut));
    EXPECT_EQ(firstCloses, 0);
    EXPECT_EQ(lastClose, SSHConnectionError(Kind::TimedOut));
}

TEST_F(TerminalContainerTest, RemovalStopsTheTerminal)
{
    container->render(configuration());
    ASSERT_EQ(connections.count(), 1);
    connections.last().succeed();
    ASSERT_NE(controller.view(), nullptr);
    delete container;
    EXPECT_TRUE(connections.last().disconnected);
    EXPECT_EQ(controller.view(), nullptr);
}

// A terminal of the test account's host on a real sshd, whose host key is
// trusted when asked.
class TerminalContainerSshdTest : public SshdTestSuite
{
protected:
    void render()
    {
        configuration.host = accountKeyHost(3, u"Loopback"_s, sshd());
        configuration.theme = OttavThemePalette::systemDark();
        configuration.controller = &controller;
        configuration.callbacks.onConnected = [this] { ++connections; };
        configuration.callbacks.onHostKeyPrompt = [this](const SSHHostKeyPromptContext &context, const QString &,
                                                         SSHTerminalView::HostKeyReply reply) {
            asked.append(context);
            reply(HostKeyTrustDecision::Trust);
        };
        shown.container->render(configuration);
    }

    void typeLine(const QByteArray &line)
    {
        for (const char typed : line)
            QTest::keyClick(&shown.window, typed);
        QTest::keyClick(&shown.window, Qt::Key_Return);
    }

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    ShownTerminalContainer shown{{640, 360}, SSHTerminalConnection::factory()};
    TerminalController controller;
    TerminalContainer::Configuration configuration;
    int connections = 0;
    QList<SSHHostKeyPromptContext> asked;
};

TEST_F(TerminalContainerSshdTest, EchoesTypedTextThroughTheItem)
{
    ASSERT_TRUE(shown.exposed);
    render();
    ASSERT_TRUE(settle([&] { return connections == 1; }, 30000));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(pinnedFingerprint(configuration.host.id), sshd().hostKeyFingerprint());

    SSHTerminalView *terminal = controller.view();
    ASSERT_NE(terminal, nullptr);
    typeLine("echo round-$((40+2))");
    EXPECT_TRUE(settle([&] { return terminal->bufferText().contains(u"\nround-42"_s); }, 20000))
        << terminal->bufferText().toStdString();
}

// After a reconnect the new shell's output starts on a clean screen: the old
// shell's lines are in the scrollback above it, none left on the screen.
TEST_F(TerminalContainerSshdTest, AReconnectStartsBelowTheOldScreen)
{
    ASSERT_TRUE(shown.exposed);
    render();
    ASSERT_TRUE(settle([&] { return connections == 1; }, 30000));
    SSHTerminalView *terminal = controller.view();
    ASSERT_NE(terminal, nullptr);
    typeLine("echo old-$((40+2))");
    ASSERT_TRUE(settle([&] { return terminal->bufferText().contains(u"\nold-42"_s); }, 20000));

    terminal->reconnect();
    ASSERT_TRUE(settle([&] { return connections == 2; }, 30000));
    typeLine("echo new-$((1+1))");
    ASSERT_TRUE(settle([&] { return terminal->bufferText().contains(u"\nnew-2"_s); }, 20000));
    const QString screen = screenRows(*terminal->emulator()).join(u'\n');
    EXPECT_FALSE(screen.contains(u"old"_s)) << screen.toStdString();
    const QString text = terminal->bufferText();
    EXPECT_LT(text.indexOf(u"\nold-42"_s), text.indexOf(u"echo new"_s)) << text.toStdString();
}
