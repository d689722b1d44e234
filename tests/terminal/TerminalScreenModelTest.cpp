#include "theme/OttavTheme.h"
#include "records/TerminalSettings.h"
#include "platform/UserDefaults.h"
#include "terminal/TerminalAccessoryBar.h"
#include "terminal/TerminalScreenModel.h"
#include "terminal/TerminalTestPrinters.h"
#include "secrets/KeychainSecrets.h"
#include "terminal/SSHTerminalConnection.h"
#include "support/DropbearServer.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/ManualScheduler.h"
#include "support/ScopedLocalAccount.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/terminal/ScriptedTerminalConnections.h"
#include "support/terminal/ShownTerminalContainer.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <QClipboard>
#include <QFuture>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Kind = SSHConnectionError::Kind;

namespace {

const SSHConnectionError timedOut(Kind::TimedOut);

// A screen model on a manual clock, with a host store and no terminal: what
// it asks of the terminal does nothing, and the tests play the terminal's
// reports.
class TerminalScreenModelTest : public ::testing::Test
{
protected:
    TerminalScreenModelTest()
        : device(folder.filePath(u"data"_s), folder.filePath(u"cloud"_s))
    {
        model.setHostStore(&device.store);
        QObject::connect(&model, &TerminalScreenModel::statusReported, [this](const QString &status) {
            statuses.append(status);
        });
        QObject::connect(&model, &TerminalScreenModel::closeRequested, [this] { ++closeRequests; });
        open(testHost(1, u"Web"_s));
    }

    void open(const Host &host, const std::optional<QString> &sessionOverride = std::nullopt)
    {
        model.setSession(ActiveTerminalSession::opened(host, sessionOverride));
    }

    // Connected once, then dropped without a permanent cause.
    void dropAfterConnecting(const std::optional<SSHConnectionError> &error = timedOut)
    {
        model.handleConnected();
        model.handleUnexpectedDisconnect(error);
    }

    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    ScopedUserDefaults defaults;
    QTemporaryDir folder;
    HostStoreDevice device;
    ManualScheduler scheduler;
    TerminalScreenModel model{scheduler};
    QStringList statuses;
    int closeRequests = 0;
};

} // namespace

TEST_F(TerminalScreenModelTest, RetriesWithGrowingWaitsThenStopsAsConnectionLost)
{
    dropAfterConnecting();
    EXPECT_EQ(statuses, (QStringList{u"connected"_s, u"reconnecting"_s}));
    EXPECT_TRUE(model.showsReconnectBanner());
    EXPECT_FALSE(model.showsConnectingOverlay());
    EXPECT_EQ(model.reconnectTitle(), u"Connection dropped"_s);
    EXPECT_EQ(model.reconnectDetail(), timedOut.errorDescription());

    const std::chrono::seconds waits[] = {1s, 2s, 4s, 8s, 16s, 30s};
    for (int attempt = 1; attempt <= 6; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::chrono::seconds wait = waits[attempt - 1];
        EXPECT_EQ(scheduler.lastScheduledDelay(), wait);
        scheduler.advance(wait - 1ms);
        EXPECT_FALSE(model.isReconnectAttemptRunning()) << "not before the wait is over";
        scheduler.advance(1ms);
        ASSERT_TRUE(model.isReconnectAttemptRunning());
        EXPECT_EQ(lastStatus(), u"reconnecting"_s);
        EXPECT_EQ(model.reconnectTitle(), u"Reconnecting\u2026"_s);
        EXPECT_EQ(model.reconnectDetail(), u"Attempt %1 \u2014 opening a new shell."_s.arg(attempt));
        EXPECT_EQ(model.reconnectButtonTitle(), u"Reconnecting\u2026"_s);
        model.handleUnexpectedDisconnect(timedOut);
    }
    EXPECT_EQ(lastStatus(), u"disconnected"_s);
    EXPECT_EQ(model.reconnectTitle(), u"Connection lost"_s);
    // The last attempt's failure stays named above the stop.
    EXPECT_EQ(model.reconnectDetail(),
              timedOut.errorDescription() + u"\nAutomatic retries stopped. Tap Reconnect Now to try again."_s);
    EXPECT_EQ(model.reconnectButtonTitle(), u"Reconnect Now"_s);
    EXPECT_TRUE(model.showsReconnectBanner());
    EXPECT_FALSE(model.showCloseAlert());
    EXPECT_EQ(scheduler.pendingCount(), 0);

    // Retries stay stopped: coming back to the foreground or into view
    // reports the stop and tries nothing.
    model.applicationBecameActive();
    model.appeared();
    model.setWorkspaceActive(false);
    model.setWorkspaceActive(true);
    EXPECT_EQ(lastStatus(), u"disconnected"_s);
    EXPECT_FALSE(model.isReconnectAttemptRunning());
    EXPECT_EQ(model.reconnectState().attempt, 6);

    // Reconnect Now tries once more; its failure stops at once.
    model.reconnectNow();
    EXPECT_EQ(model.reconnectState().attempt, 7);
    model.handleUnexpectedDisconnect(timedOut);
    EXPECT_EQ(lastStatus(), u"disconnected"_s);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(TerminalScreenModelTest, FailuresNoRetryCanFixShowTheCloseAlert)
{
    const SSHConnectionError permanent[] = {
        SSHConnectionError(Kind::AuthenticationFailed),
        SSHConnectionError(Kind::HostKeyRejected),
        SSHConnectionError(Kind::JumpHostMissing),
        SSHConnectionError(Kind::NotSSHServer),
        SSHConnectionError::invalidPrivateKey(u"garbled"_s),
        SSHConnectionError::hostKeyMismatch(u"SHA256:a"_s, u"SHA256:b"_s),
        SSHConnectionError::jumpHostConnectionFailed(u"bastion"_s, SSHConnectionError(Kind::MissingCredential)),
    };
    for (const SSHConnectionError &error : permanent) {
        SCOPED_TRACE(error.errorDescription().toStdString());
        TerminalScreenModel screen(scheduler);
        QStringList reported;
        QObject::connect(&screen, &TerminalScreenModel::statusReported,
                         [&](const QString &status) { reported.append(status); });
        screen.handleConnected();
        screen.handleUnexpectedDisconnect(error);
        EXPECT_EQ(reported.last(), u"disconnected"_s);
        EXPECT_TRUE(screen.showCloseAlert());
        EXPECT_EQ(screen.closeAlertMessage(), error.errorDescription());
        EXPECT_FALSE(screen.showsReconnectBanner());
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }

    // A first connection is never retried, whatever the cause.
    model.handleUnexpectedDisconnect(SSHConnectionError(Kind::ConnectionRefused));
    EXPECT_EQ(statuses, QStringList{u"disconnected"_s});
    EXPECT_EQ(model.closeAlertMessage(),
              u"\u2068Web\u2069: "_s + SSHConnectionError(Kind::ConnectionRefused).errorDescription());
    EXPECT_FALSE(model.showsReconnectBanner());
    EXPECT_FALSE(model.showsConnectingOverlay());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    model.reportCurrentStatus();
    EXPECT_EQ(lastStatus(), u"disconnected"_s);

    // OK closes the session.
    model.closeSession();
    EXPECT_EQ(lastStatus(), u"closing"_s);
    EXPECT_EQ(closeRequests, 1);
}

// The alert may show while another session is selected: it names its host,
// written out as data, and the banner behind it stops saying it reconnects
// once a reconnect attempt ends in it, as the tab says Disconnected.
TEST_F(TerminalScreenModelTest, ThePermanentFailureOfAReconnectNamesTheHostAndStopsTheBanner)
{
    open(testHost(2, u"web-01\u202E\n"_s));
    dropAfterConnecting();
    scheduler.advance(1s);
    ASSERT_TRUE(model.isReconnectAttemptRunning());
    const SSHConnectionError changed = SSHConnectionError::hostKeyMismatch(u"SHA256:a"_s, u"SHA256:b"_s);
    model.handleUnexpectedDisconnect(changed);

    EXPECT_TRUE(model.showCloseAlert());
    EXPECT_EQ(model.closeAlertMessage(), u"\u2068web-01\\u202E^J\u2069: "_s + changed.errorDescription());
    EXPECT_EQ(lastStatus(), u"disconnected"_s);
    EXPECT_TRUE(model.showsReconnectBanner());
    EXPECT_FALSE(model.isReconnectAttemptRunning());
    EXPECT_EQ(model.reconnectTitle(), u"Connection lost"_s);
    EXPECT_EQ(model.reconnectButtonTitle(), u"Reconnect Now"_s);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    model.appeared();
    EXPECT_FALSE(model.isReconnectAttemptRunning()) << "a session in its close alert tried again";
    EXPECT_EQ(lastStatus(), u"disconnected"_s);

    // Its OK ends the session: the session's other alerts come first.
    EXPECT_TRUE(model.isCloseAlertDue());
    model.presentLinkPrompt(QUrl(u"https://example.com/"_s));
    EXPECT_FALSE(model.isCloseAlertDue());
    model.dismissLinkPrompt();
    EXPECT_TRUE(model.isCloseAlertDue());
}

TEST_F(TerminalScreenModelTest, ExpectedClosesEndTheSessionOrExplainTheError)
{
    model.handleConnected();
    model.handleClosed(SSHConnectionError(Kind::NotConnected));
    EXPECT_TRUE(model.showCloseAlert());
    EXPECT_EQ(model.closeAlertMessage(), u"\u2068Web\u2069: The SSH session is not connected."_s);
    EXPECT_EQ(closeRequests, 0);

    TerminalScreenModel clean(scheduler);
    int cleanCloses = 0;
    QObject::connect(&clean, &TerminalScreenModel::closeRequested, [&] { ++cleanCloses; });
    clean.handleClosed(std::nullopt);
    EXPECT_EQ(cleanCloses, 1);
    EXPECT_EQ(clean.status(), u"closing"_s);
    EXPECT_FALSE(clean.showCloseAlert());
}

// A connection that closes without an error had its shell end by itself
// (exit, a killed shell, tmux detached): the session ends as its close
// button ends it, also when a reconnection brought it back. Only a lost
// connection is retried.
TEST_F(TerminalScreenModelTest, AShellThatEndsByItselfEndsTheSession)
{
    dropAfterConnecting();
    scheduler.advance(1s);
    model.handleConnected();
    statuses.clear();
    model.handleUnexpectedDisconnect(std::nullopt);
    EXPECT_EQ(statuses, QStringList{u"closing"_s});
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(model.showsReconnectBanner());
    EXPECT_FALSE(model.showCloseAlert());
    EXPECT_EQ(scheduler.pendingCount(), 0);

    // Before the first connection nothing ended by itself: the close alert
    // says the connection closed.
    TerminalScreenModel fresh(scheduler);
    fresh.handleUnexpectedDisconnect(std::nullopt);
    EXPECT_TRUE(fresh.showCloseAlert());
    EXPECT_EQ(fresh.closeAlertMessage(), u"The connection was closed."_s);
}

// A session whose shell or server ended it with something to read keeps
// its pane and says how it ended, offering Close and Reconnect; nothing
// retries by itself. A failed reconnect attempt is no such end.
TEST_F(TerminalScreenModelTest, ASessionThatEndsWithWordsToReadKeepsItsPane)
{
    const SSHConnectionError ends[] = {
        SSHConnectionError::shellEnded(1),
        SSHConnectionError::shellEnded(0),
        SSHConnectionError::disconnectedByServer(u"idle session closed by test server"_s),
    };
    for (const SSHConnectionError &end : ends) {
        SCOPED_TRACE(end.errorDescription().toStdString());
        TerminalScreenModel screen(scheduler);
        int closes = 0;
        QObject::connect(&screen, &TerminalScreenModel::closeRequested, [&] { ++closes; });
        screen.handleConnected();
        screen.handleUnexpectedDisconnect(end);
        EXPECT_TRUE(screen.showsSessionEndBanner());
        EXPECT_EQ(screen.sessionEndMessage(), end.errorDescription());
        EXPECT_EQ(screen.status(), u"disconnected"_s);
        EXPECT_FALSE(screen.showCloseAlert());
        EXPECT_FALSE(screen.showsReconnectBanner());
        EXPECT_EQ(scheduler.pendingCount(), 0);
        EXPECT_EQ(closes, 0);
        screen.reportCurrentStatus();
        EXPECT_EQ(screen.status(), u"disconnected"_s);

        // Reconnect starts a new shell, under a line with the time of the end.
        screen.reconnectManually();
        EXPECT_FALSE(screen.showsSessionEndBanner());
        EXPECT_TRUE(screen.isReconnectAttemptRunning());
        EXPECT_TRUE(screen.newShellNotice().endsWith(u" session ended; this is a new shell"_s))
            << screen.newShellNotice().toStdString();
        // A reconnect attempt that the server hangs up on says so in the
        // close alert.
        screen.handleUnexpectedDisconnect(end);
        EXPECT_FALSE(screen.showsSessionEndBanner());
        EXPECT_TRUE(screen.showCloseAlert());
    }

    model.handleConnected();
    model.handleUnexpectedDisconnect(SSHConnectionError::shellEnded(1));
    model.closeSession();
    EXPECT_EQ(lastStatus(), u"closing"_s);
    EXPECT_EQ(closeRequests, 1);

    // A first connection whose sign-in the server ends shows the alert.
    TerminalScreenModel fresh(scheduler);
    fresh.handleUnexpectedDisconnect(SSHConnectionError::disconnectedByServer(u"Too many authentication failures"_s));
    EXPECT_TRUE(fresh.showCloseAlert());
    EXPECT_FALSE(fresh.showsSessionEndBanner());
}

// A local check that the person cancelled refused nothing on a server:
// whether it came at the first connection, at the palette's reconnect, at
// an automatic one or for the jump host, the session stays, disconnected,
// with what it showed and a Reconnect, and nothing retries by itself.
TEST_F(TerminalScreenModelTest, ACancelledLocalCheckKeepsTheSessionForAReconnect)
{
    const SSHConnectionError cancelled(Kind::PresenceCheckCancelled);
    const struct
    {
        const char *name;
        std::function<void(TerminalScreenModel &)> before;
        SSHConnectionError error;
    } cases[] = {
        {"first connection", [](TerminalScreenModel &) {}, cancelled},
        {"palette's reconnect",
         [](TerminalScreenModel &screen) {
             screen.handleConnected();
             screen.reconnectManually();
         },
         cancelled},
        {"automatic reconnect",
         [&](TerminalScreenModel &screen) {
             screen.handleConnected();
             screen.handleUnexpectedDisconnect(timedOut);
             scheduler.advance(1s);
         },
         cancelled},
        {"jump host's check", [](TerminalScreenModel &) {},
         SSHConnectionError::jumpHostConnectionFailed(u"bastion"_s, cancelled)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreenModel screen(scheduler);
        int closes = 0;
        QObject::connect(&screen, &TerminalScreenModel::closeRequested, [&] { ++closes; });
        c.before(screen);
        screen.handleUnexpectedDisconnect(c.error);
        EXPECT_FALSE(screen.showCloseAlert());
        EXPECT_TRUE(screen.showsSessionEndBanner());
        EXPECT_EQ(screen.sessionEndMessage(), c.error.errorDescription());
        EXPECT_FALSE(screen.showsReconnectBanner());
        EXPECT_FALSE(screen.showsConnectingOverlay());
        EXPECT_EQ(screen.status(), u"disconnected"_s);
        EXPECT_EQ(scheduler.pendingCount(), 0);
        screen.reportCurrentStatus();
        EXPECT_EQ(screen.status(), u"disconnected"_s);
        // Before a first connection there was no shell to mark as ended.
        EXPECT_EQ(screen.newShellNotice().isEmpty(), !screen.hasEstablishedConnection());

        screen.reconnectManually();
        EXPECT_FALSE(screen.showsSessionEndBanner());
        EXPECT_TRUE(screen.isReconnectAttemptRunning());
        screen.handleConnected();
        EXPECT_EQ(screen.status(), u"connected"_s);
        EXPECT_EQ(closes, 0);
    }
}

// Only a connection lost without a word is retried, and the new shell that
// a reconnect brings is marked in the terminal with the time of the loss,
// except where a tmux session is attached again.
TEST_F(TerminalScreenModelTest, ANewShellAfterALostConnectionIsMarked)
{
    model.handleConnected();
    EXPECT_EQ(model.newShellNotice(), QString());
    model.handleUnexpectedDisconnect(timedOut);
    const QString notice = model.newShellNotice();
    ASSERT_TRUE(notice.endsWith(u" connection lost; this is a new shell"_s)) << notice.toStdString();
    EXPECT_TRUE(QTime::fromString(notice.section(u' ', 0, 0), u"HH:mm:ss"_s).isValid()) << notice.toStdString();
    // Failed attempts keep the time of the loss.
    scheduler.advance(1s);
    model.handleUnexpectedDisconnect(timedOut);
    EXPECT_EQ(model.newShellNotice(), notice);
    scheduler.advance(2s);
    model.handleConnected();
    EXPECT_EQ(model.newShellNotice(), QString());
    // A reconnect asked for on a working session marks its new shell too.
    model.reconnectManually();
    EXPECT_TRUE(model.newShellNotice().endsWith(u" reconnected; this is a new shell"_s))
        << model.newShellNotice().toStdString();
    model.handleConnected();

    Host tmuxHost = testHost(2, u"Tmux"_s);
    tmuxHost.attachTmux = true;
    open(tmuxHost);
    model.handleUnexpectedDisconnect(timedOut);
    EXPECT_TRUE(model.showsReconnectBanner());
    EXPECT_EQ(model.newShellNotice(), QString());
}

// A server that closes idle sessions: each automatic reconnect signs in,
// and with nobody typing the server closes it again. Those reconnects share
// one budget, after which the session ends with a banner that says why.
TEST_F(TerminalScreenModelTest, ASessionClosedWhileIdleEndsOnceItsReconnectsAreSpent)
{
    const SSHConnectionError dropped(Kind::NotConnected);
    model.handleConnected();
    const std::chrono::seconds waits[] = {1s, 2s, 4s, 8s, 16s, 30s};
    for (const std::chrono::seconds wait : waits) {
        SCOPED_TRACE(wait.count());
        model.handleUnexpectedDisconnect(dropped);
        EXPECT_EQ(lastStatus(), u"reconnecting"_s);
        EXPECT_EQ(scheduler.lastScheduledDelay(), wait);
        scheduler.advance(wait);
        ASSERT_TRUE(model.isReconnectAttemptRunning());
        model.handleConnected();
        EXPECT_EQ(lastStatus(), u"connected"_s);
    }
    model.handleUnexpectedDisconnect(dropped);
    EXPECT_TRUE(model.showsSessionEndBanner());
    EXPECT_EQ(model.sessionEndMessage(), u"The server keeps closing this session while it is idle."_s);
    EXPECT_EQ(lastStatus(), u"disconnected"_s);
    EXPECT_FALSE(model.showsReconnectBanner());
    EXPECT_FALSE(model.showCloseAlert());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    model.applicationBecameActive();
    model.appeared();
    EXPECT_FALSE(model.isReconnectAttemptRunning()) << "an ended session tried again by itself";

    // Its Reconnect is the person's: the new shell is marked, and the budget
    // starts afresh.
    model.reconnectManually();
    EXPECT_TRUE(model.newShellNotice().endsWith(u" session ended; this is a new shell"_s));
    model.handleConnected();
    model.handleUnexpectedDisconnect(dropped);
    EXPECT_EQ(scheduler.lastScheduledDelay(), 1s);
}

// A server that went away and came back (killed, restarted) spends the same
// budget, but with attempts that failed it is no idle close: the retries
// stop with the last drop named, under the reconnect banner.
TEST_F(TerminalScreenModelTest, ABudgetSpentOnAServerThatWasAwayNamesTheLastDrop)
{
    const SSHConnectionError closed(Kind::ConnectionClosed);
    const SSHConnectionError refused(Kind::ConnectionRefused);
    model.handleConnected();
    // Three drops, each followed by a refused attempt and one that signs in.
    for (int drop = 0; drop < 3; ++drop) {
        SCOPED_TRACE(drop);
        model.handleUnexpectedDisconnect(closed);
        scheduler.advance(scheduler.lastScheduledDelay());
        ASSERT_TRUE(model.isReconnectAttemptRunning());
        model.handleUnexpectedDisconnect(refused);
        scheduler.advance(scheduler.lastScheduledDelay());
        ASSERT_TRUE(model.isReconnectAttemptRunning());
        model.handleConnected();
    }
    ASSERT_EQ(model.unattendedAttempts(), 6);
    model.handleUnexpectedDisconnect(closed);
    EXPECT_FALSE(model.showsSessionEndBanner());
    EXPECT_TRUE(model.showsReconnectBanner());
    EXPECT_EQ(model.reconnectTitle(), u"Connection lost"_s);
    EXPECT_EQ(model.reconnectDetail(),
              u"The server closed the connection.\nAutomatic retries stopped. Tap Reconnect Now to try again."_s);
    EXPECT_EQ(lastStatus(), u"disconnected"_s);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// What the person does between an automatic reconnect and the next drop
// gives the next cycle a fresh budget; what the app does by itself does not.
TEST_F(TerminalScreenModelTest, OnlyThePersonRenewsTheBudgetOfReconnects)
{
    const struct
    {
        const char *name;
        std::function<void(TerminalScreenModel &)> between;
        std::chrono::seconds nextWait;
    } cases[] = {
        {"nothing", [](TerminalScreenModel &) {}, 8s},
        {"a return to the foreground", [](TerminalScreenModel &screen) { screen.applicationBecameActive(); }, 8s},
        {"a key typed", [](TerminalScreenModel &screen) { screen.configuration().callbacks.onInput(); }, 1s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreenModel screen(scheduler);
        screen.handleConnected();
        // Three attempts: two fail, the third signs in.
        screen.handleUnexpectedDisconnect(timedOut);
        for (const std::chrono::seconds wait : {1s, 2s, 4s}) {
            scheduler.advance(wait);
            ASSERT_TRUE(screen.isReconnectAttemptRunning());
            if (wait != 4s)
                screen.handleUnexpectedDisconnect(timedOut);
        }
        screen.handleConnected();
        EXPECT_EQ(screen.unattendedAttempts(), 3);
        c.between(screen);
        screen.handleUnexpectedDisconnect(timedOut);
        EXPECT_EQ(scheduler.lastScheduledDelay(), c.nextWait);
    }

    // Reconnect Now is pressed by the person: a drop after the attempt it
    // starts signed in waits 1 s again.
    dropAfterConnecting();
    scheduler.advance(1s);
    model.handleUnexpectedDisconnect(timedOut);
    model.reconnectNow();
    model.handleConnected();
    EXPECT_EQ(model.unattendedAttempts(), 0);
    model.handleUnexpectedDisconnect(timedOut);
    EXPECT_EQ(scheduler.lastScheduledDelay(), 1s);
}

TEST_F(TerminalScreenModelTest, ReturningToTheForegroundSkipsTheWait)
{
    dropAfterConnecting();
    scheduler.advance(1s);
    model.handleUnexpectedDisconnect(timedOut); // waiting 2 s for attempt 2
    ASSERT_EQ(scheduler.pendingCount(), 1);
    model.applicationBecameActive();
    EXPECT_TRUE(model.isReconnectAttemptRunning());
    EXPECT_EQ(model.reconnectState().attempt, 2);
    EXPECT_EQ(scheduler.pendingCount(), 0) << "the pending wait is cancelled";
    model.applicationBecameActive(); // an attempt in flight is not doubled
    EXPECT_EQ(model.reconnectState().attempt, 2);

    // A wait cut short by the screen going away resumes when it is back.
    model.handleUnexpectedDisconnect(timedOut);
    model.disappeared();
    EXPECT_EQ(scheduler.pendingCount(), 0);
    scheduler.advance(60s);
    EXPECT_FALSE(model.isReconnectAttemptRunning());
    model.appeared();
    EXPECT_TRUE(model.isReconnectAttemptRunning());
    EXPECT_EQ(model.reconnectState().attempt, 3);
}

// A reconnect attaches a tmux session again only where the terminal
// attaches tmux; a plain shell is a new one.
TEST_F(TerminalScreenModelTest, ReconnectSaysItReattachesOnlyATmuxSession)
{
    Host tmuxHost = testHost(2, u"Tmux"_s);
    tmuxHost.attachTmux = true;
    const struct
    {
        const char *name;
        Host host;
        std::optional<QString> sessionOverride;
        QString detail;
    } cases[] = {
        {"plain shell", testHost(3, u"Plain"_s), std::nullopt, u"Attempt 1 \u2014 opening a new shell."_s},
        {"tmux host", tmuxHost, std::nullopt, u"Attempt 1 \u2014 re-attaching your session."_s},
        {"listed session", testHost(4, u"Listed"_s), u"work"_s, u"Attempt 1 \u2014 re-attaching your session."_s},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        TerminalScreenModel screen{scheduler};
        screen.setHostStore(&device.store);
        screen.setSession(ActiveTerminalSession::opened(row.host, row.sessionOverride));
        screen.handleConnected();
        screen.reconnectManually();
        EXPECT_EQ(screen.reconnectDetail(), row.detail);
    }
}

TEST_F(TerminalScreenModelTest, ManualReconnectKeepsTheCountUntilAConnectionSucceeds)
{
    // On a healthy session.
    model.handleConnected();
    model.reconnectManually();
    EXPECT_EQ(lastStatus(), u"reconnecting"_s);
    EXPECT_EQ(model.reconnectTitle(), u"Reconnecting\u2026"_s);
    EXPECT_EQ(model.reconnectDetail(), u"Attempt 1 \u2014 opening a new shell."_s);
    model.handleConnected();
    EXPECT_FALSE(model.showsReconnectBanner());
    EXPECT_EQ(lastStatus(), u"connected"_s);
    EXPECT_EQ(model.reconnectState().attempt, 0);

    // After the retries stopped: the manual attempt clears "Connection lost"
    // but counts on, so its failure stops again at once.
    model.handleUnexpectedDisconnect(timedOut);
    for (int attempt = 0; attempt < 6; ++attempt) {
        scheduler.advance(30s);
        model.handleUnexpectedDisconnect(timedOut);
    }
    ASSERT_TRUE(model.reconnectState().exhaustedAuto);
    model.reconnectManually();
    EXPECT_FALSE(model.reconnectState().exhaustedAuto);
    EXPECT_EQ(model.reconnectState().lastError, std::nullopt);
    EXPECT_EQ(model.reconnectTitle(), u"Reconnecting\u2026"_s);
    model.handleUnexpectedDisconnect(timedOut);
    EXPECT_TRUE(model.reconnectState().exhaustedAuto);
    EXPECT_EQ(lastStatus(), u"disconnected"_s);

    // A success resets the count: the next drop waits 1 s again.
    model.reconnectManually();
    model.handleConnected();
    model.handleUnexpectedDisconnect(timedOut);
    EXPECT_EQ(scheduler.lastScheduledDelay(), 1s);

    // The banner's Close ends the wait and the session.
    model.closeFromBanner();
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(lastStatus(), u"closing"_s);
    EXPECT_EQ(closeRequests, 1);
}

TEST_F(TerminalScreenModelTest, RecordsTheConnectionAndReportsStatusOnActivation)
{
    Host host = testHost(2, u"Db"_s);
    device.store.upsert(host);
    open(host);
    model.reportCurrentStatus();
    EXPECT_EQ(lastStatus(), u"connecting"_s);
    EXPECT_TRUE(model.showsConnectingOverlay());
    model.handleConnected();
    const Host *stored = findHost(device.store.hosts(), host.id);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->lastConnectedAt.has_value());

    model.handleUnexpectedDisconnect(timedOut);
    model.setWorkspaceActive(false);
    statuses.clear();
    model.setWorkspaceActive(true);
    EXPECT_EQ(statuses, QStringList{u"reconnecting"_s});
}

// A title of only white space clears the title: it is reported empty.
TEST_F(TerminalScreenModelTest, CleansTitlesBeforeReportingThem)
{
    QStringList titles;
    QObject::connect(&model, &TerminalScreenModel::titleReported, [&](const QString &title) { titles.append(title); });
    model.handleTerminalTitle(u"vim\r\nnotes.txt "_s);
    model.handleTerminalTitle(u" \n \r\t"_s);
    EXPECT_EQ(model.terminalTitle(), QString());
    model.handleTerminalTitle(u"htop"_s);
    EXPECT_EQ(titles, (QStringList{u"vim  notes.txt"_s, QString(), u"htop"_s}));
    EXPECT_EQ(model.terminalTitle(), u"htop"_s);
}

TEST_F(TerminalScreenModelTest, DescribesHowItConnects)
{
    EXPECT_EQ(model.connectingTitle(), u"Connecting to \u2068Web\u2069\u2026"_s);
    EXPECT_EQ(model.connectingDetail(), u"Opening the SSH terminal."_s);

    const Host bastion = testHost(3, u"Bastion"_s, u"jump.example"_s);
    device.store.upsert(bastion);
    Host inner = testHost(4, u"Inner"_s);
    inner.jumpHostID = bastion.id;
    open(inner, u"work"_s);
    EXPECT_EQ(model.connectingDetail(),
              u"Attaching tmux session \u201C\u2068work\u2069\u201D via jump host \u201C\u2068Bastion\u2069\u201D."_s);
    EXPECT_EQ(model.configuration().jumpHost, device.store.hosts().first());

    inner.jumpHostID = testHostId(99); // deleted
    open(inner);
    EXPECT_EQ(model.connectingDetail(), u"Opening the SSH terminal via the configured jump host."_s);
    EXPECT_EQ(model.configuration().jumpHost, std::nullopt);
    open(inner, QString());
    EXPECT_TRUE(model.connectingDetail().startsWith(u"Attaching tmux session \u201C\u2068\u2069\u201D"_s));
}

TEST_F(TerminalScreenModelTest, HostProfileOverridesEachSettingByItself)
{
    UserDefaults::standard()->set(TerminalSettings::scrollbackLinesKey, 5000);
    UserDefaults::standard()->set(TerminalSettings::fontSizeKey, 15);
    TerminalContainer::Configuration global = model.configuration();
    EXPECT_EQ(global.scrollbackLines, 5000);
    EXPECT_EQ(global.fontSize, 15);
    EXPECT_EQ(global.theme, OttavThemePalette::systemDark());
    EXPECT_EQ(global.accessoryKeys, TerminalAccessoryKey::defaultKeys());

    Host host = testHost(5, u"Profiled"_s);
    host.terminalProfile = HostTerminalProfile{};
    host.terminalProfile->scrollbackLines = 10000;
    open(host);
    TerminalContainer::Configuration scrollbackOnly = model.configuration();
    EXPECT_EQ(scrollbackOnly.scrollbackLines, 10000);
    EXPECT_EQ(scrollbackOnly.fontSize, 15);
    EXPECT_EQ(scrollbackOnly.theme, global.theme);
    EXPECT_EQ(scrollbackOnly.accessoryKeys, global.accessoryKeys);

    host.terminalProfile->theme = OttavTheme::dracula;
    host.terminalProfile->accessoryKeys = QList<TerminalAccessoryKey>{};
    open(host);
    EXPECT_EQ(model.configuration().theme.id, u"dracula"_s);
    EXPECT_TRUE(model.configuration().accessoryKeys.isEmpty()) << "an empty list is a choice";

    const struct
    {
        std::optional<QString> stored;
        qsizetype keyCount;
    } globalKeys[] = {{std::nullopt, 26}, {u""_s, 0}, {u"nothing,known"_s, 26}, {u"escape,tab"_s, 2}};
    open(testHost(6, u"Plain"_s));
    for (const auto &row : globalKeys) {
        if (row.stored)
            UserDefaults::standard()->set(TerminalSettings::accessoryKeysKey, *row.stored);
        else
            UserDefaults::standard()->remove(TerminalSettings::accessoryKeysKey);
        EXPECT_EQ(model.configuration().accessoryKeys.size(), row.keyCount) << row.stored.value_or(u"(unset)"_s).toStdString();
    }
}

TEST_F(TerminalScreenModelTest, HostKeyQuestionsAreAnsweredOnce)
{
    QList<HostKeyTrustDecision> firstAnswers;
    QList<HostKeyTrustDecision> secondAnswers;
    SSHHostKeyPromptContext context{testHostId(1), SSHHostKeyPromptRole::TargetHost, u"Web"_s, u"web.example"_s, 22, u"deploy"_s};
    model.presentHostKeyPrompt(context, u"SHA256:first"_s, [&](HostKeyTrustDecision d) { firstAnswers.append(d); });
    EXPECT_EQ(model.hostKeyAlertMessage(),
              u"You are connecting to \u201C\u2068Web\u2069\u201D (\u2068deploy\u2069@\u2068web.example\u2069:22) for the "
              "first time.\n\nThe target host "
              "presented this host key fingerprint:\n\nSHA256:first\n\nTrust it only if it matches what you expect. "
              "It will be remembered for future connections to this saved host."_s);

    // A newer question replaces it; the earlier one is rejected, not left waiting.
    context.port = 22022;
    context.name.clear();
    model.presentHostKeyPrompt(context, u"SHA256:second"_s, [&](HostKeyTrustDecision d) { secondAnswers.append(d); });
    EXPECT_EQ(firstAnswers, QList{HostKeyTrustDecision::Reject});
    EXPECT_TRUE(model.hostKeyAlertMessage().startsWith(
        u"You are connecting to \u201C\u2068\u2069\u201D (\u2068deploy\u2069@\u2068web.example\u2069:22022)"_s));

    model.resolveHostKeyPrompt(true);
    model.hostKeyAlertDismissed(); // the alert closing afterwards answers nothing more
    EXPECT_EQ(secondAnswers, QList{HostKeyTrustDecision::Trust});
    EXPECT_FALSE(model.hasHostKeyPrompt());

    // Dismissed without a button, and left pending when the screen goes.
    model.presentHostKeyPrompt(context, u"SHA256:third"_s, [&](HostKeyTrustDecision d) { secondAnswers.append(d); });
    model.hostKeyAlertDismissed();
    EXPECT_EQ(secondAnswers.last(), HostKeyTrustDecision::Reject);
    QList<HostKeyTrustDecision> abandoned;
    {
        TerminalScreenModel gone(scheduler);
        gone.presentHostKeyPrompt(context, u"SHA256:x"_s, [&](HostKeyTrustDecision d) { abandoned.append(d); });
    }
    EXPECT_EQ(abandoned, QList{HostKeyTrustDecision::Reject});
}

// A question whose connection has ended is taken down unanswered (the
// server gave up waiting): the terminal's with the end of its attempt,
// which the close alert explains, an upload's with the upload's end;
// neither takes down the other's.
TEST_F(TerminalScreenModelTest, AQuestionGoesWithTheConnectionThatAskedIt)
{
    const SSHHostKeyPromptContext context{testHostId(1), SSHHostKeyPromptRole::TargetHost, u"Web"_s, u"web.example"_s, 22,
                                          u"deploy"_s};
    const SSHConnectionError gone(Kind::ClosedWhileAwaitingTrust);
    using End = std::function<void(TerminalScreenModel &)>;
    const End attemptFailed = [&](TerminalScreenModel &screen) { screen.handleUnexpectedDisconnect(gone); };
    const End attemptClosed = [&](TerminalScreenModel &screen) { screen.handleClosed(gone); };
    const End uploadFailed = [](TerminalScreenModel &screen) { screen.showUploadFailure(u"Upload failed."_s); };
    const End uploadDone = [](TerminalScreenModel &screen) { screen.showUploadSuccess({u"/tmp/a.png"_s}); };
    const struct
    {
        const char *name;
        bool fromUpload;
        End end;
        bool withdrawn;
    } cases[] = {
        {"the terminal's, its attempt failed", false, attemptFailed, true},
        {"the terminal's, its attempt closed", false, attemptClosed, true},
        {"the terminal's, an upload failed", false, uploadFailed, false},
        {"an upload's, it failed", true, uploadFailed, true},
        {"an upload's, it ended", true, uploadDone, true},
        {"an upload's, the terminal's attempt failed", true, attemptFailed, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreenModel screen(scheduler);
        screen.setSession(ActiveTerminalSession::opened(testHost(1, u"Web"_s), std::nullopt));
        QList<HostKeyTrustDecision> answers;
        QFuture<HostKeyTrustDecision> uploadAnswer;
        if (c.fromUpload)
            uploadAnswer = screen.requestTrust(context, u"SHA256:k"_s);
        else
            screen.presentHostKeyPrompt(context, u"SHA256:k"_s, [&](HostKeyTrustDecision d) { answers.append(d); });
        c.end(screen);

        EXPECT_EQ(screen.hasHostKeyPrompt(), !c.withdrawn);
        if (c.fromUpload)
            EXPECT_EQ(uploadAnswer.isFinished(), c.withdrawn);
        else
            EXPECT_EQ(answers, c.withdrawn ? QList{HostKeyTrustDecision::Reject} : QList<HostKeyTrustDecision>());
        screen.resolveHostKeyPrompt(false);
    }

    // The tab says why its first connection ended.
    model.presentHostKeyPrompt(context, u"SHA256:k"_s, [](HostKeyTrustDecision) {});
    model.handleUnexpectedDisconnect(gone);
    EXPECT_FALSE(model.hasHostKeyPrompt());
    EXPECT_EQ(lastStatus(), u"disconnected"_s);
    EXPECT_TRUE(model.isCloseAlertDue());
    EXPECT_EQ(model.closeAlertMessage(), u"\u2068Web\u2069: "_s + gone.errorDescription());
}

// A changed host key's alert sets both fingerprints apart, each whole on a
// line of its own, also where a jump host's failure carries it; no other
// failure has any.
TEST_F(TerminalScreenModelTest, TheCloseAlertSetsAChangedKeysFingerprintsApart)
{
    const SSHConnectionError changed = SSHConnectionError::hostKeyMismatch(u"SHA256:a/b+c"_s, u"SHA256:d/e+f"_s);
    const struct
    {
        SSHConnectionError error;
        QStringList fingerprints;
    } cases[] = {
        {changed, {u"SHA256:a/b+c"_s, u"SHA256:d/e+f"_s}},
        {SSHConnectionError::jumpHostConnectionFailed(u"Bastion"_s, changed), {u"SHA256:a/b+c"_s, u"SHA256:d/e+f"_s}},
        {SSHConnectionError::proxyTargetConnectionFailed(u"Inner"_s, u"Bastion"_s, changed),
         {u"SHA256:a/b+c"_s, u"SHA256:d/e+f"_s}},
        {SSHConnectionError(Kind::HostKeyRejected), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.errorDescription().toStdString());
        TerminalScreenModel screen(scheduler);
        screen.handleUnexpectedDisconnect(c.error);
        EXPECT_EQ(screen.closeAlertFingerprints(), c.fingerprints);
        for (const QString &fingerprint : c.fingerprints)
            EXPECT_TRUE(screen.closeAlertMessage().contains(u'\n' + fingerprint + u'\n'));
    }
}

TEST_F(TerminalScreenModelTest, HostKeyMessageNamesTheHop)
{
    const Host bastion = testHost(7, u"Bastion"_s, u"jump.example"_s, u"ops"_s);
    device.store.upsert(bastion);
    Host inner = testHost(8, u"Inner"_s);
    inner.jumpHostID = bastion.id;
    open(inner);

    const SSHHostKeyPromptContext jump{bastion.id, SSHHostKeyPromptRole::JumpHost, u"Bastion"_s, u"jump.example"_s, 22, u"ops"_s};
    model.presentHostKeyPrompt(jump, u"SHA256:j"_s, [](HostKeyTrustDecision) {});
    EXPECT_TRUE(model.hostKeyAlertMessage().startsWith(
        u"Ottavel is connecting to jump host \u201C\u2068Bastion\u2069\u201D (\u2068ops\u2069@\u2068jump.example\u2069:22) "
        "before opening \u201C\u2068Inner\u2069\u201D.\n\nThe jump host presented"_s))
        << model.hostKeyAlertMessage().toStdString();

    const SSHHostKeyPromptContext target{inner.id, SSHHostKeyPromptRole::TargetHost, u"Inner"_s, u"example.com"_s, 22, u"root"_s};
    model.presentHostKeyPrompt(target, u"SHA256:t"_s, [](HostKeyTrustDecision) {});
    EXPECT_TRUE(model.hostKeyAlertMessage().startsWith(
        u"Ottavel connected through jump host \u201C\u2068Bastion\u2069\u201D and is now verifying target host "
        "\u201C\u2068Inner\u2069\u201D (\u2068root\u2069@\u2068example.com\u2069:22).\n\nThe target host"_s))
        << model.hostKeyAlertMessage().toStdString();
    model.resolveHostKeyPrompt(false);
}

namespace {

// Whether `part` of `text`, laid out as one paragraph the way a Text item
// lays out plain text, is drawn in reading order left to right.
bool readsLeftToRight(const QString &text, const QString &part)
{
    const qsizetype start = text.indexOf(part);
    if (start < 0)
        return false;
    QString laidOut = text;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, QGuiApplication::font());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e6);
    layout.endLayout();
    const QTextLine holding = layout.lineForTextPosition(int(start));
    for (int i = int(start); i + 1 < int(start + part.size()); ++i) {
        if (holding.cursorToX(i) >= holding.cursorToX(i + 1))
            return false;
    }
    return true;
}

} // namespace

// A synced host record may hold anything in its names: in the question
// whether to trust a key, they are shown with their control and
// bidirectional formatting characters written out, each in an isolate of
// its own, so that no name can reverse, restyle or break the question.
TEST_F(TerminalScreenModelTest, HostKeyQuestionShowsNamesAsData)
{
    const QString name = u"\u202E\u05E9\u05DC\u05D5\u05DD\u001b[1m\u0007\u0015\t\nweb"_s;
    Host host = testHost(9, name, u"ex\u202Eample.com"_s, u"r\u202Eoot"_s);
    open(host);
    const SSHHostKeyPromptContext context{host.id, SSHHostKeyPromptRole::TargetHost, host.name, host.hostname, 22,
                                          host.username};
    model.presentHostKeyPrompt(context, u"SHA256:k"_s, [](HostKeyTrustDecision) {});
    const QString message = model.hostKeyAlertMessage();
    EXPECT_EQ(message,
              u"You are connecting to \u201C\u2068\\u202E\u05E9\u05DC\u05D5\u05DD^[[1m^G^U^I^Jweb\u2069\u201D "
              "(\u2068r\\u202Eoot\u2069@\u2068ex\\u202Eample.com\u2069:22) for the first time.\n\nThe target host "
              "presented this host key fingerprint:\n\nSHA256:k\n\nTrust it only if it matches what you expect. "
              "It will be remembered for future connections to this saved host."_s);
    for (const QString &own : {u"for the first time."_s, u"The target host presented this host key fingerprint:"_s,
                               u"Trust it only if it matches what you expect."_s}) {
        EXPECT_TRUE(readsLeftToRight(message, own)) << own.toStdString();
    }
    model.resolveHostKeyPrompt(false);
}

TEST_F(TerminalScreenModelTest, ExportNamesKeepToOneFileName)
{
    const struct
    {
        QString name;
        QString component;
    } names[] = {
        {u"web"_s, u"web"_s},
        {u"a/b:c"_s, u"a_b_c"_s},
        {u"   "_s, u"terminal"_s},
        {u" x\n"_s, u"x_"_s},
        {u"q?%*|\"<>\\"_s, u"q________"_s},
        {u"../etc"_s, u".._etc"_s},
        // Nothing in the name may move, restyle or reverse what a file
        // dialog or a file manager draws after it.
        {u"\tweb\u001b[31m\u0007\u007f\u0085\u202Egpj.exe\u2066"_s, u"_web_[31m____gpj.exe_"_s},
    };
    for (const auto &row : names)
        EXPECT_EQ(TerminalScreenModel::exportFileNameComponent(row.name), row.component) << row.name.toStdString();
}

TEST_F(TerminalScreenModelTest, PaletteTmuxKeysWithoutATerminalDoNothing)
{
    model.handleConnected();
    model.performPaletteAction(TerminalCommandPaletteAction::tmuxDetach);
    model.performPaletteAction(TerminalCommandPaletteAction::tmuxPrefix);
    EXPECT_FALSE(model.hasAttachmentAlert());
    EXPECT_FALSE(model.showingCommandPalette());
    EXPECT_FALSE(model.showingSettings());
    EXPECT_FALSE(model.showsReconnectBanner());
}

// The search bar and the clipboard actions on a terminal fed by a scripted
// connection.
class TerminalScreenModelWithTerminalTest : public TerminalScreenModelTest
{
protected:
    TerminalScreenModelWithTerminalTest() { model.setContainer(shown.container); }

    ScriptedTerminalConnections::Attempt &connectedAttempt()
    {
        EXPECT_EQ(connections.count(), 1);
        connections.last().succeed();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.hasEstablishedConnection(); }));
        return connections.last();
    }

    void search(const QString &text)
    {
        model.setTerminalSearchText(text);
        QCoreApplication::processEvents();
    }

    ScriptedTerminalConnections connections;
    ShownTerminalContainer shown{{640, 400}, connections.factory()};
};

TEST_F(TerminalScreenModelWithTerminalTest, SearchesStepsAndResets)
{
    ASSERT_TRUE(shown.exposed);
    connectedAttempt().output("R\xc3\xa9sum\xc3\xa9 one\r\nnothing\r\nresume two\r\nRESUME three\r\n");
    EXPECT_EQ(model.searchStatusText(), u"Search scrollback and the current screen."_s);
    model.openSearch();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.isTerminalSearchFieldFocused());
    EXPECT_TRUE(model.showsSearchBar());

    search(u"  resume "_s);
    EXPECT_EQ(model.searchStatusText(), u"3 of 3"_s) << "the match nearest the live end is the last";
    EXPECT_FALSE(model.isSearchStatusWarning());
    SSHTerminalView *view = model.controller()->view();
    EXPECT_EQ(view->emulator()->searchHighlightRow(), view->emulator()->scrollbackLineCount() + 3)
        << "the match nearest the live end comes first";
    model.findInTerminal(false);
    EXPECT_EQ(view->emulator()->searchHighlightRow(), view->emulator()->scrollbackLineCount()) << "wraps to the top";
    EXPECT_EQ(model.searchStatusText(), u"1 of 3"_s);
    model.findInTerminal(true);
    EXPECT_EQ(model.searchStatusText(), u"3 of 3"_s);

    search(u"absent"_s);
    EXPECT_EQ(model.searchStatusText(), u"No matches."_s);
    EXPECT_TRUE(model.isSearchStatusWarning());
    search(u"   "_s);
    EXPECT_FALSE(model.hasSearchQuery());
    EXPECT_EQ(model.searchStatusText(), u"Search scrollback and the current screen."_s);

    // Hidden while another session is selected, but kept.
    search(u"two"_s);
    model.setWorkspaceActive(false);
    EXPECT_FALSE(model.showsSearchBar());
    EXPECT_FALSE(model.isTerminalSearchFieldFocused());
    model.setWorkspaceActive(true);
    EXPECT_TRUE(model.showsSearchBar());
    EXPECT_TRUE(model.isTerminalSearchFieldFocused());
    EXPECT_EQ(model.searchStatusText(), u"1 of 1"_s);

    model.closeSearch();
    EXPECT_FALSE(model.showsSearchBar());
    EXPECT_TRUE(model.terminalSearchText().isEmpty());
    EXPECT_FALSE(model.terminalSearchFound().isValid());
    EXPECT_EQ(view->emulator()->searchHighlightRow(), std::nullopt);
}

// A shell the server gave no terminal shows a banner until OK, and again
// only for a later connection that has none either.
TEST_F(TerminalScreenModelWithTerminalTest, SaysWhenTheShellRunsWithoutATerminal)
{
    ASSERT_TRUE(shown.exposed);
    ASSERT_EQ(connections.count(), 1);
    connections.last().hasTerminal = false;
    connectedAttempt();
    EXPECT_TRUE(model.showsNoTerminalBanner());
    model.dismissNoTerminalBanner();
    EXPECT_FALSE(model.showsNoTerminalBanner());

    model.reconnectManually();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 2; }));
    connections.last().succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.status() == u"connected"_s; }));
    EXPECT_FALSE(model.showsNoTerminalBanner());
}

TEST_F(TerminalScreenModelWithTerminalTest, ClipboardActionsSayWhenThereIsNothingToDo)
{
    ASSERT_TRUE(shown.exposed);
    ScriptedTerminalConnections::Attempt &attempt = connectedAttempt();
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    model.copySelection();
    EXPECT_EQ(model.attachmentAlertTitle(), u"Nothing Selected"_s);
    model.copyScrollback();
    EXPECT_EQ(model.attachmentAlertTitle(), u"Nothing to Copy"_s);
    model.exportScrollback();
    EXPECT_EQ(model.attachmentAlertTitle(), u"Nothing to Export"_s);
    EXPECT_FALSE(model.showingScrollbackExporter());
    model.pasteText();
    EXPECT_EQ(model.attachmentAlertTitle(), u"Clipboard Empty"_s);
    model.dismissAttachmentAlert();
    EXPECT_FALSE(model.hasAttachmentAlert());

    attempt.output("hello there\r\n");
    model.controller()->view()->emulator()->setSelection(0, 0, 0, 4);
    model.copySelection();
    EXPECT_FALSE(model.hasAttachmentAlert());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"hello"_s);
    model.pasteText();
    EXPECT_EQ(attempt.writes.last(), QByteArray("hello"));
    model.copyScrollback();
    EXPECT_EQ(model.attachmentAlertTitle(), u"Scrollback Copied"_s);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(u"hello there"_s));
}

TEST_F(TerminalScreenModelWithTerminalTest, ExportsTheScrollbackToTheChosenFile)
{
    ASSERT_TRUE(shown.exposed);
    open(testHost(1, u"a/b:c"_s));
    connectedAttempt().output("main text\r\n\x1b[?1049h\x1b[Hfull screen\r\n");
    EXPECT_EQ(model.scrollbackExportFileName(), u"Ottavel Scrollback.txt"_s);
    model.exportScrollback();
    ASSERT_TRUE(model.showingScrollbackExporter());
    EXPECT_TRUE(model.scrollbackExportFileName().startsWith(u"Ottavel-a_b_c-scrollback_"_s));
    EXPECT_TRUE(model.scrollbackExportFileName().endsWith(u".txt"_s));
    EXPECT_EQ(model.scrollbackExportFolder().toLocalFile(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    const QString path = folder.filePath(u"export.txt"_s);
    model.saveScrollbackExport(QUrl::fromLocalFile(path));
    EXPECT_FALSE(model.showingScrollbackExporter());
    EXPECT_EQ(model.scrollbackExportDocument(), std::nullopt);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), u"main text\n\n--- Alternate screen ---\nfull screen\n"_s);
    // Saved out of sight: a notice names the file.
    EXPECT_EQ(model.notice(), u"Scrollback saved to \u201C\u2068"_s + path + u"\u2069\u201D."_s);

    // A cancelled dialog is silent; a failed write is reported.
    model.exportScrollback();
    model.cancelScrollbackExport();
    EXPECT_FALSE(model.hasAttachmentAlert());
    EXPECT_EQ(model.scrollbackExportDocument(), std::nullopt);
    model.exportScrollback();
    model.saveScrollbackExport(QUrl::fromLocalFile(folder.filePath(u"missing/folder/x.txt"_s)));
    EXPECT_EQ(model.attachmentAlertTitle(), u"Export Failed"_s);
    EXPECT_FALSE(model.attachmentAlertMessage().isEmpty());
}

TEST_F(TerminalScreenModelWithTerminalTest, PaletteActionsActAtOnce)
{
    ASSERT_TRUE(shown.exposed);
    ScriptedTerminalConnections::Attempt &attempt = connectedAttempt();
    using Action = TerminalCommandPaletteAction;
    const std::pair<Action, QByteArray> tmuxKeys[] = {
        {Action::tmuxPrefix, "\x02"},          {Action::tmuxNewWindow, "\x02\x63"},
        {Action::tmuxSplitVertical, "\x02\x25"}, {Action::tmuxSplitHorizontal, "\x02\x22"},
        {Action::tmuxPreviousWindow, "\x02\x70"}, {Action::tmuxNextWindow, "\x02\x6E"},
        {Action::tmuxDetach, "\x02\x64"},       {Action::tmuxCopyMode, "\x02\x5B"},
    };
    for (const auto &[action, bytes] : tmuxKeys) {
        SCOPED_TRACE(action.rawValue().toStdString());
        const qsizetype before = attempt.writes.size();
        model.handlePaletteSelection(TerminalCommandPaletteSelection(action));
        ASSERT_EQ(attempt.writes.size(), before + 1) << "one write";
        EXPECT_EQ(attempt.writes.last(), bytes);
    }

    // The workspace's rows go to the workspace, which the screen is in.
    QSignalSpy workspaceActions(&model, &TerminalScreenModel::workspaceActionRequested);
    QStringList asked;
    for (const Action action : {Action::showHosts, Action::nextTab, Action::previousTab, Action::otherPane}) {
        model.performPaletteAction(action);
        asked << workspaceActions.takeFirst().at(0).toString();
    }
    EXPECT_EQ(asked, (QStringList{u"showHosts"_s, u"nextTab"_s, u"previousTab"_s, u"otherPane"_s}));

    model.performPaletteAction(Action::openSettings);
    EXPECT_TRUE(model.showingSettings());
    model.performPaletteAction(Action::openSnippetLibrary);
    EXPECT_TRUE(model.snippets()->showingSnippets());
    QGuiApplication::clipboard()->setText(u"pasted"_s);
    model.performPaletteAction(Action::pasteText);
    EXPECT_EQ(attempt.writes.last(), QByteArray("pasted"));
    model.performPaletteAction(Action::copyScrollback);
    EXPECT_EQ(model.attachmentAlertTitle(), u"Nothing to Copy"_s);
    model.performPaletteAction(Action::exportScrollback);
    EXPECT_EQ(model.attachmentAlertTitle(), u"Nothing to Export"_s);
    model.performPaletteAction(Action::copySelection);
    EXPECT_EQ(model.attachmentAlertTitle(), u"Nothing Selected"_s);
    model.dismissAttachmentAlert();

    // Search with the bar already open searches again and takes the focus.
    attempt.output("alpha\r\n");
    model.openSearch();
    search(u"alpha"_s);
    model.setTerminalSearchFieldFocused(false);
    attempt.output("alpha again\r\n");
    model.performPaletteAction(Action::searchTerminal);
    EXPECT_TRUE(model.showsSearchBar());
    QCoreApplication::processEvents();
    EXPECT_EQ(model.searchStatusText(), u"2 of 2"_s);
    EXPECT_TRUE(model.isTerminalSearchFieldFocused());

    // Reconnect on a connected session starts an attempt at once.
    model.performPaletteAction(Action::reconnect);
    EXPECT_TRUE(model.showsReconnectBanner());
    EXPECT_TRUE(model.isReconnectAttemptRunning());
    EXPECT_EQ(model.reconnectTitle(), u"Reconnecting\u2026"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return connections.count() == 2; }));
}

// Dictated text is typed for review: nothing in it can end or edit the line.
TEST_F(TerminalScreenModelWithTerminalTest, VoiceTextIsTypedWithoutControlCharacters)
{
    ASSERT_TRUE(shown.exposed);
    ScriptedTerminalConnections::Attempt &attempt = connectedAttempt();
    const std::pair<QString, QByteArray> cases[] = {
        {u"go forward ten meters"_s, "go forward ten meters"},
        {u"a\r\nb\tc\n"_s, "a  b c "},
        {u"\x1b[31mred\x7f\u0085\u009b\u00e9"_s, "[31mred\xc3\xa9"},
        {u"\x03\x04\x1b"_s, {}},
        {QString(), {}},
    };
    for (const auto &[text, bytes] : cases) {
        SCOPED_TRACE(text.toStdString());
        const qsizetype before = attempt.writes.size();
        model.insertText(text);
        if (bytes.isEmpty()) {
            EXPECT_EQ(attempt.writes.size(), before);
        } else {
            ASSERT_EQ(attempt.writes.size(), before + 1);
            EXPECT_EQ(attempt.writes.last(), bytes);
        }
    }
}

// The toolbar, the palette and the accessory bar open the voice sheet; the
// bar offers it only on the selected session.
TEST_F(TerminalScreenModelWithTerminalTest, VoiceSheetOpensOnlyWhileActive)
{
    ASSERT_TRUE(shown.exposed);
    connectedAttempt();
    model.performPaletteAction(TerminalCommandPaletteAction::voiceCommand);
    EXPECT_TRUE(model.showingVoice());
    model.setShowingVoice(false);

    TerminalAccessoryBar *bar = shown.container->terminalView()->accessoryBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVoiceAvailable());
    bar->requestVoice();
    EXPECT_TRUE(model.showingVoice());
    model.setShowingVoice(false);

    model.setWorkspaceActive(false);
    bar = shown.container->terminalView()->accessoryBar();
    EXPECT_FALSE(bar->isVoiceAvailable());
    bar->requestVoice();
    EXPECT_FALSE(model.showingVoice());
    model.setWorkspaceActive(true);
    EXPECT_TRUE(shown.container->terminalView()->accessoryBar()->isVoiceAvailable());
}

// dropbear closing idle sessions (-I): with nobody typing, each automatic
// reconnect signs in and is closed again, until the reconnects are spent;
// then the session ends and says why. Every new shell that shows starts
// under a line (a shell the server closes before it printed anything shows
// nothing). The waits between attempts are skipped on the manual clock.
TEST_F(TerminalScreenModelTest, ADropbearThatClosesIdleSessionsStopsBeingSignedInTo)
{
    DropbearServer dropbear({u"-I"_s, u"2"_s, u"-m"_s, u"-c"_s, u"echo fresh-login; exec sh"_s});
    ScopedLocalAccount account;
    if (!account.isValid() || !account.setRandomPassword())
        GTEST_SKIP() << account.errorString().toStdString();
    ASSERT_TRUE(dropbear.start()) << dropbear.errorString().toStdString();
    ScopedSecretStore secrets;
    ShownTerminalContainer shown{{640, 400}, SSHTerminalConnection::factory()};
    ASSERT_TRUE(shown.exposed);
    const Host host = testHost(9, u"Idle"_s, u"127.0.0.1"_s, account.name(), dropbear.port());
    KeychainSecrets::save(account.password(), KeychainSecrets::account(host.id, KeychainSecretKind::password), false,
                          false);
    open(host);
    model.setContainer(shown.container);
    const bool ended = QTest::qWaitFor(
        [&] {
            if (model.hasHostKeyPrompt())
                model.resolveHostKeyPrompt(true);
            if (scheduler.pendingCount() > 0)
                scheduler.advance(TerminalScreenModel::longestReconnectWait);
            return model.showsSessionEndBanner() || model.showCloseAlert();
        },
        120000);
    ASSERT_TRUE(ended) << statuses.join(u' ').toStdString();
    EXPECT_EQ(model.sessionEndMessage(), u"The server keeps closing this session while it is idle."_s);
    EXPECT_EQ(statuses.count(u"connected"_s), 1 + TerminalScreenModel::maximumAutomaticAttempts)
        << statuses.join(u' ').toStdString();
    EXPECT_EQ(lastStatus(), u"disconnected"_s);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    const QString text = shown.container->terminalView()->bufferText();
    const qsizetype shells = text.count(u"fresh-login\n"_s);
    EXPECT_GE(shells, 2) << text.toStdString();
    EXPECT_EQ(text.count(u" connection lost; this is a new shell\n"_s), shells - 1) << text.toStdString();
}
