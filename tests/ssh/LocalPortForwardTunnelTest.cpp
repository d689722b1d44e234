/*
 * Runs LocalPortForwardTunnel against a real sshd that is started once for the whole suite. That
 * sshd permits channels only to the echo server, the banner server and a reserved port where
 * nothing listens; the forbidden server listens but is left out of that list. Each test builds a
 * tunnel with makeTunnel or startedTunnel, drives loopback clients through its local port, and
 * judges the outcome from an EventLog that keeps every event and the byte totals. SshdSessions
 * finds, freezes or kills the sshd's session processes, to check that SSH clients are closed and
 * to make connections drop. Every test is skipped when sshd could not start.
 */
#include "ssh/LocalPortForwardError.h"
#include "ssh/LocalPortForwardTunnel.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHConnectionError.h"
#include "support/FutureOutcome.h"
#include "support/HostKeyQuestions.h"
#include "support/LoopbackClient.h"
#include "support/LoopbackTcpServer.h"
#include "support/ReservedLoopbackPort.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using EventKind = LocalPortForwardEvent::Kind;

namespace {

// Upper bound in milliseconds for every wait here, and the poll time-out for clients.
constexpr int waitMs = 30000;

using Client = LoopbackClient;

QByteArray echoThrough(int port, const QByteArray &bytes)
{
    return LoopbackClient::echoThrough(port, bytes);
}

bool isListening(int port)
{
    return LoopbackClient::isListening(port);
}

// Connects as soon as the port listens and sends the message. Then reads the
// echo to its end; or, when it `resets`, waits until the echo has come and
// closes the connection without reading it, which resets the connection.
// What came back (the message itself for one that resets), or nothing.
QByteArray burstClient(int port, const QByteArray &message, bool resets)
{
    // burstClient runs before the tunnel listens, so it keeps retrying the connection until the
    // deadline and yields between tries.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        LoopbackClient client(port);
        if (!client.isConnected()) {
            std::this_thread::yield();
            continue;
        }
        // A failed send returns an empty result, which the caller's comparison then reports.
        if (!client.send(message))
            return {};
        if (!resets) {
            client.finishSending();
            return client.readAll();
        }
        // poll only confirms that the echo has arrived. The bytes stay unread, so the close that
        // follows resets the connection. Returning the message itself lets the caller compare both
        // kinds of client the same way; a time-out or an error gives an empty array.
        pollfd echoed{client.fd(), POLLIN, 0};
        return ::poll(&echoed, 1, waitMs) == 1 ? message : QByteArray();
    }
    return {};
}

// Every event of one forward, in order, with the byte totals.
struct EventLog
{
    QList<LocalPortForwardEvent> events;
    quint64 localToRemote = 0;
    quint64 remoteToLocal = 0;
    // Stays true only while every Bytes event counts exactly one direction; the != of the two zero
    // tests is an exclusive or. For example, (5, 0) keeps it true, while (0, 0) or (3, 4) makes it
    // false for good.
    bool bytesEventsHaveOneCount = true;

    // The handler captures this, so the log must outlive the tunnel it is given to. In every test
    // here the log is declared before the tunnel, so it is destroyed after it.
    LocalPortForwardTunnel::EventHandler handler()
    {
        return [this](const LocalPortForwardEvent &event) {
            events.append(event);
            if (event.kind() == EventKind::Bytes) {
                localToRemote += event.localToRemote();
                remoteToLocal += event.remoteToLocal();
                bytesEventsHaveOneCount = bytesEventsHaveOneCount
                    && (event.localToRemote() == 0) != (event.remoteToLocal() == 0);
            }
        };
    }

    int count(EventKind kind) const
    {
        return int(std::count_if(events.begin(), events.end(), [kind](const auto &e) { return e.kind() == kind; }));
    }
    // QTest::qWaitFor processes events while it waits, so events delivered through the event loop
    // can arrive meanwhile. Returns false if fewer than atLeast events of the kind have come after
    // waitMs.
    bool waitFor(EventKind kind, int atLeast = 1)
    {
        return QTest::qWaitFor([&] { return count(kind) >= atLeast; }, waitMs);
    }
    QStringList messages(EventKind kind) const
    {
        QStringList texts;
        for (const auto &event : events) {
            if (event.kind() == kind)
                texts.append(event.message());
        }
        return texts;
    }
    // Statuses of the Reconnecting events, in the order they came.
    QList<LocalPortForwardReconnectStatus> reconnectStatuses() const
    {
        QList<LocalPortForwardReconnectStatus> statuses;
        for (const auto &event : events) {
            if (event.kind() == EventKind::Reconnecting)
                statuses.append(event.reconnectStatus());
        }
        return statuses;
    }
};

// A host-key question that is never answered while the test looks on.
class UnansweredQuestion
{
public:
    // The promise is started but never finished, so the connect stays waiting on this host-key
    // decision until the tunnel gives it up. m_asked is set under the mutex because wasAsked is
    // polled from the test while the handler runs.
    SSHHostKeyFirstContactHandler handler()
    {
        return [this](const SSHHostKeyPromptContext &, const QString &) {
            QMutexLocker lock(&m_mutex);
            m_asked = true;
            m_pending.start();
            return m_pending.future();
        };
    }
    bool wasAsked()
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    QMutex m_mutex;
    bool m_asked = false;
    QPromise<HostKeyTrustDecision> m_pending;
};

class LocalPortForwardTunnelTest : public ::testing::Test
{
protected:
    // Everything is built once for the suite. The closed port is only reserved, so nothing accepts
    // there and sshd's connect to it fails.
    static void SetUpTestSuite()
    {
        echoServer = new LoopbackTcpServer(&LoopbackTcpServer::echo);
        // Sends "banner", closes only its write side, then reads until the client's end and stores
        // what came for the test to check under bannerMutex.
        bannerServer = new LoopbackTcpServer([](int socket) {
            LoopbackTcpServer::sendAll(socket, "banner");
            ::shutdown(socket, SHUT_WR);
            const QByteArray received = LoopbackTcpServer::readAll(socket);
            QMutexLocker lock(&bannerMutex);
            bannerReceived = received;
        });
        forbiddenServer = new LoopbackTcpServer(&LoopbackTcpServer::echo);
        closedPort = new ReservedLoopbackPort;
        // Channels to the forbidden server are refused by the server; those
        // to the closed port it tries, in vain.
        sshd = new SshdFixture({u"PermitOpen 127.0.0.1:%1 127.0.0.1:%2 127.0.0.1:%3"_s.arg(echoServer->port())
                                    .arg(bannerServer->port())
                                    .arg(closedPort->port())});
        // The result is kept instead of asserted so that SetUp can skip each test with the reason.
        sshdStarted = sshd->start();
    }

    // Deletes in the reverse order of creation.
    static void TearDownTestSuite()
    {
        delete sshd;
        delete closedPort;
        delete forbiddenServer;
        delete bannerServer;
        delete echoServer;
    }

    void SetUp() override
    {
        if (!sshdStarted)
            GTEST_SKIP() << "no sshd: " << sshd->errorString().toStdString();
        host = accountKeyHost(1, u"Tunnel host"_s, *sshd);
    }

    // The default local port is a new free port for each call. The remote end is always the given
    // server on loopback.
    LocalPortForwardConfiguration forwardTo(const LoopbackTcpServer &server, int localPort = ReservedLoopbackPort::freePort()) const
    {
        return {u"127.0.0.1"_s, localPort, u"127.0.0.1"_s, server.port()};
    }

    // An empty questionHandler falls back to the fixture's HostKeyQuestions handler.
    std::unique_ptr<LocalPortForwardTunnel> makeTunnel(const LocalPortForwardConfiguration &configuration,
                                                       EventLog &log,
                                                       const SSHHostKeyFirstContactHandler &questionHandler = {})
    {
        return std::make_unique<LocalPortForwardTunnel>(host, configuration,
                                                        questionHandler ? questionHandler : questions.handler(),
                                                        log.handler());
    }

    // Started, with its listening event delivered first.
    std::unique_ptr<LocalPortForwardTunnel> startedTunnel(const LocalPortForwardConfiguration &configuration,
                                                    EventLog &log)
    {
        // EXPECT is used instead of ASSERT because a gtest ASSERT cannot appear in a function that
        // returns a value. The tunnel is returned even when the start failed.
        auto tunnel = makeTunnel(configuration, log);
        const auto outcome = awaitFuture(tunnel->start());
        EXPECT_TRUE(outcome.succeeded()) << outcome.errorText().toStdString();
        EXPECT_EQ(log.count(EventKind::Listening), 1);
        return tunnel;
    }

    // True once sshd has no session processes left for its port.
    static bool sessionsGone()
    {
        return QTest::qWaitFor([] { return SshdSessions::processes(sshd->port()).isEmpty(); }, waitMs);
    }

    static inline SshdFixture *sshd = nullptr;
    static inline bool sshdStarted = false;
    static inline LoopbackTcpServer *echoServer = nullptr;
    static inline LoopbackTcpServer *bannerServer = nullptr;
    static inline LoopbackTcpServer *forbiddenServer = nullptr;
    static inline ReservedLoopbackPort *closedPort = nullptr;
    // Guards bannerReceived, which the banner server's handler writes and the test reads.
    static inline QMutex bannerMutex;
    static inline QByteArray bannerReceived;

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    HostKeyQuestions questions;
    Host host;
};

} // namespace

TEST_F(LocalPortForwardTunnelTest, RoundTripCountsEveryByteBothWays)
{
    EventLog log;
    const auto configuration = forwardTo(*echoServer);
    auto tunnel = makeTunnel(configuration, log);
    const auto start = awaitFuture(tunnel->start());
    ASSERT_TRUE(start.succeeded()) << start.errorText().toStdString();
    const LocalPortForwardRuntimeInfo expected{u"127.0.0.1"_s, configuration.localPort, u"127.0.0.1"_s,
                                               echoServer->port()};
    EXPECT_EQ(*start.value, expected);
    ASSERT_EQ(log.count(EventKind::Listening), 1);
    EXPECT_EQ(log.events.first().info(), expected);

    // 3 MiB plus 7 bytes of random data from the fixed seed 11, so every run sends the same bytes.
    // The odd size fits no power-of-two chunk exactly.
    QByteArray data(3 * 1024 * 1024 + 7, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char &byte : data)
        byte = char(generator.bounded(256));
    EXPECT_EQ(echoThrough(configuration.localPort, data), data);
    EXPECT_EQ(echoThrough(configuration.localPort, "small"), "small");

    // 5 is the length of "small". Bytes events may arrive after the echo has returned, so the test
    // waits for both totals. After the stop, equality shows that nothing was counted twice.
    const quint64 total = quint64(data.size()) + 5;
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.localToRemote >= total && log.remoteToLocal >= total; }, waitMs));
    EXPECT_TRUE(awaitFuture(tunnel->stop()).succeeded());
    EXPECT_EQ(log.localToRemote, total);
    EXPECT_EQ(log.remoteToLocal, total);
    EXPECT_TRUE(log.bytesEventsHaveOneCount);
    EXPECT_EQ(log.count(EventKind::ConnectionFailed), 0);
    EXPECT_EQ(log.count(EventKind::Reconnecting), 0);
}

TEST_F(LocalPortForwardTunnelTest, AReaderThatStopsHoldsBackTheWriter)
{
    EventLog log;
    const auto configuration = forwardTo(*echoServer);
    auto tunnel = startedTunnel(configuration, log);
    Client client(configuration.localPort);
    ASSERT_TRUE(client.isConnected());
    // Non-blocking, so send returns at once when the socket is full instead of blocking the test.
    ASSERT_EQ(::fcntl(client.fd(), F_SETFL, O_NONBLOCK), 0);

    // Write without reading until the socket stays full. Every buffer on the
    // way (ours, the SSH windows, the kernel's: some 20-30 MB on loopback) is
    // bounded, so that happens long before all of it is taken.
    const QByteArray data(128 * 1024 * 1024, 'x');
    qsizetype written = 0;
    const auto sendMore = [&] {
        const ssize_t count =
            ::send(client.fd(), data.constData() + written, size_t(data.size() - written), MSG_NOSIGNAL);
        // A failed send (-1, for example when the socket is full) adds nothing.
        written += std::max<ssize_t>(count, 0);
    };
    pollfd writable{client.fd(), POLLOUT, 0};
    // The loop ends when the socket has not become writable within a second, which is taken to
    // mean every buffer on the way is full.
    while (written < data.size() && ::poll(&writable, 1, 1000) > 0)
        sendMore();
    // Fewer than 64 MiB of the 128 MiB got in, so the writer was held back.
    EXPECT_LT(written, data.size() / 2);

    // Reading again lets everything through, in full.
    qsizetype received = 0;
    char chunk[64 * 1024];
    pollfd ready{client.fd(), POLLIN | POLLOUT, 0};
    // Reads and writes take turns. POLLOUT is dropped once everything is written, so poll does not
    // keep returning just for writability.
    while (received < data.size() && ::poll(&ready, 1, 20000) > 0) {
        received += std::max<ssize_t>(::recv(client.fd(), chunk, sizeof chunk, 0), 0);
        if (written < data.size())
            sendMore();
        ready.events = POLLIN | (written < data.size() ? POLLOUT : 0);
    }
    EXPECT_EQ(received, data.size());
    EXPECT_EQ(log.count(EventKind::ConnectionFailed), 0);
}

TEST_F(LocalPortForwardTunnelTest, HalfCloseIsPassedOnWhileTheOtherDirectionFlows)
{
    EventLog echoLog;
    const auto toEcho = forwardTo(*echoServer);
    auto echoTunnel = startedTunnel(toEcho, echoLog);
    // Our end of input reaches the echo server, which answers after it.
    Client client(toEcho.localPort);
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(client.send("sent before the end"));
    client.finishSending();
    EXPECT_EQ(client.readAll(), "sent before the end");

    EventLog bannerLog;
    const auto toBanner = forwardTo(*bannerServer);
    auto bannerTunnel = startedTunnel(toBanner, bannerLog);
    {
        QMutexLocker lock(&bannerMutex);
        // Cleared before this client connects, so only what it sends is compared below.
        bannerReceived.clear();
    }
    // The server's end of input reaches us, and we can still send.
    Client reader(toBanner.localPort);
    ASSERT_TRUE(reader.isConnected());
    // readAll ends only at the banner server's half-close, so that end of input was passed through
    // while our side stayed open.
    EXPECT_EQ(reader.readAll(), "banner");
    ASSERT_TRUE(reader.send("sent after the server's end"));
    reader.finishSending();
    // The banner server stores what it got only after reading to our end, in its own handler, so
    // the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            QMutexLocker lock(&bannerMutex);
            return bannerReceived == "sent after the server's end";
        },
        waitMs));
    EXPECT_EQ(echoLog.count(EventKind::ConnectionFailed) + bannerLog.count(EventKind::ConnectionFailed), 0);
}

TEST_F(LocalPortForwardTunnelTest, TakenLocalPortIsReportedAndNothingStaysOpen)
{
    // Holds the port the tunnel is told to bind, so the bind must fail with EADDRINUSE.
    LoopbackTcpServer holder(&LoopbackTcpServer::echo);
    EventLog log;
    auto tunnel = makeTunnel(forwardTo(*echoServer, holder.port()), log);
    const auto start = awaitFuture(tunnel->start());
    const auto error = start.errorAs<LocalPortForwardError>();
    ASSERT_TRUE(error.has_value()) << start.errorText().toStdString();
    EXPECT_EQ(*error, LocalPortForwardError::localPortInUse(u"127.0.0.1"_s, holder.port()));
    EXPECT_EQ(error->errorDescription(),
              u"Local port 127.0.0.1:%1 is already in use. Stop the other service or choose a different local port."_s
                  .arg(holder.port()));
    EXPECT_TRUE(sessionsGone()) << "the SSH client of the failed start is closed";
    EXPECT_EQ(log.count(EventKind::Listening), 0);
}

// Each connection that the server will not or cannot carry is closed and
// reported with the server's reason, as `ssh -L` prints it; the tunnel
// listens on.
TEST_F(LocalPortForwardTunnelTest, RefusedChannelClosesOnlyThatConnection)
{
    using Kind = SSHConnectionError::Kind;
    // The forbidden server listens but is not in PermitOpen. The closed port is permitted, but
    // nothing listens there.
    const struct
    {
        const char *name;
        int remotePort;
        SSHConnectionError expected;
    } cases[] = {
        {"forwarding not permitted there", forbiddenServer->port(),
         SSHConnectionError::forwardRefused(Kind::ForwardingProhibited, u"open failed"_s)},
        {"nothing listening there", closedPort->port(),
         SSHConnectionError::forwardRefused(Kind::ForwardTargetUnreachable, u"Connection refused"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        const LocalPortForwardConfiguration configuration{u"127.0.0.1"_s, ReservedLoopbackPort::freePort(),
                                                         u"127.0.0.1"_s, c.remotePort};
        auto tunnel = startedTunnel(configuration, log);
        // Two connections in a row show that one refusal leaves the listener and the session in
        // place; each wait expects one more ConnectionFailed event.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            Client client(configuration.localPort);
            ASSERT_TRUE(client.isConnected());
            EXPECT_EQ(client.readAll(), QByteArray()) << "closed right after connecting";
            ASSERT_TRUE(log.waitFor(EventKind::ConnectionFailed, attempt));
        }
        EXPECT_EQ(log.messages(EventKind::ConnectionFailed), QStringList(2, c.expected.errorDescription()));
        EXPECT_EQ(log.count(EventKind::Reconnecting), 0) << "the session survives a refused channel";
        EXPECT_TRUE(isListening(configuration.localPort));
    }
}

// A server that stops answering (stopped, its connection still up) never
// opens or refuses a new connection's channel: the connection fails after the
// connect time-out, naming the destination, and the forward keeps listening.
TEST_F(LocalPortForwardTunnelTest, AChannelTheServerNeverAnswersFailsAfterTheConnectTimeOut)
{
    EventLog log;
    const auto configuration = forwardTo(*echoServer);
    auto tunnel = startedTunnel(configuration, log);
    ASSERT_EQ(echoThrough(configuration.localPort, "before"), "before");

    // freeze returns the session processes it stopped. The guard thaws them even when an assertion
    // ends the test early, so later tests find a working sshd.
    const QList<qint64> frozen = SshdSessions::freeze(sshd->port());
    const auto thaw = qScopeGuard([&] { SshdSessions::thaw(frozen); });
    ASSERT_FALSE(frozen.isEmpty());
    Client client(configuration.localPort);
    ASSERT_TRUE(client.isConnected());
    // The wait allows the whole connect time-out plus the usual margin.
    const int timeoutMs = int(std::chrono::milliseconds(SSHClient::timeout).count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(EventKind::ConnectionFailed) > 0; }, timeoutMs + waitMs));
    const QString destination = u"127.0.0.1:%1"_s.arg(echoServer->port());
    EXPECT_EQ(log.messages(EventKind::ConnectionFailed),
              QStringList{SSHConnectionError::forwardNotAnswered(destination).errorDescription()});
    EXPECT_EQ(client.readAll(), QByteArray()) << "closed once the wait ended";
    EXPECT_TRUE(isListening(configuration.localPort));
    EXPECT_EQ(log.count(EventKind::Failed), 0);
}

TEST_F(LocalPortForwardTunnelTest, StopFreesThePortAndAStartAfterwardsWorks)
{
    EventLog log;
    const auto configuration = forwardTo(*echoServer);
    auto tunnel = startedTunnel(configuration, log);
    ASSERT_EQ(echoThrough(configuration.localPort, "before"), "before");
    ASSERT_TRUE(awaitFuture(tunnel->stop()).succeeded());
    EXPECT_FALSE(isListening(configuration.localPort));
    EXPECT_TRUE(sessionsGone());
    // The event count is kept so the second stop can be shown to add none. processEvents first
    // lets any queued event be delivered.
    const qsizetype eventsAtStop = log.events.size();
    EXPECT_TRUE(awaitFuture(tunnel->stop()).succeeded()) << "stopping a stopped forward is harmless";
    QCoreApplication::processEvents();
    EXPECT_EQ(log.events.size(), eventsAtStop);

    ASSERT_TRUE(awaitFuture(tunnel->start()).succeeded());
    EXPECT_EQ(echoThrough(configuration.localPort, "after"), "after");
    EXPECT_EQ(log.count(EventKind::Listening), 2);
}

// A stop shuts the session's socket down under the forward's thread, which
// may be moving bytes just then: that is no dropped connection.
TEST_F(LocalPortForwardTunnelTest, StoppingWhileBytesFlowIsNoReconnect)
{
    // Five rounds, because the clash between the stop and the byte flow depends on timing.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        EventLog log;
        const auto configuration = forwardTo(*echoServer);
        auto tunnel = startedTunnel(configuration, log);
        Client client(configuration.localPort);
        ASSERT_TRUE(client.isConnected());
        // Echoed both ways until the forward closes the connection.
        std::thread sender([&client] {
            const QByteArray chunk(64 * 1024, 'x');
            while (client.send(chunk)) {
            }
        });
        std::thread reader([&client] { client.readAll(); });
        // Waiting for the echo to flow makes sure the stop lands while bytes are moving.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.remoteToLocal > 0; }, waitMs));
        EXPECT_TRUE(awaitFuture(tunnel->stop()).succeeded());
        ::shutdown(client.fd(), SHUT_RDWR);
        sender.join();
        reader.join();
        EXPECT_EQ(log.count(EventKind::Reconnecting), 0);
    }
}

TEST_F(LocalPortForwardTunnelTest, StartingARunningForwardReplacesIt)
{
    EventLog log;
    const auto configuration = forwardTo(*echoServer);
    auto tunnel = startedTunnel(configuration, log);
    // The processes of the first SSH client are recorded. The replacement brings its own, so the
    // wait checks that these ones are gone, not that sshd has no processes at all.
    const auto sessionsBefore = SshdSessions::processes(sshd->port());
    ASSERT_TRUE(awaitFuture(tunnel->start()).succeeded()) << "the first listener was closed before binding again";
    EXPECT_EQ(log.count(EventKind::Listening), 2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const qint64 pid : sessionsBefore) {
                if (SshdSessions::processes(sshd->port()).contains(pid))
                    return false;
            }
            return true;
        },
        waitMs))
        << "the first SSH client is closed";
    EXPECT_EQ(echoThrough(configuration.localPort, "again"), "again");
}

TEST_F(LocalPortForwardTunnelTest, StopWhileConnectingLeavesNothingBehind)
{
    EventLog log;
    UnansweredQuestion question;
    const auto configuration = forwardTo(*echoServer);
    auto tunnel = makeTunnel(configuration, log, question.handler());
    // Not awaited yet: the start is left waiting on the host-key question.
    const auto start = tunnel->start();
    // Once the question has been asked, the connect is stuck at first contact, which is the point
    // where stop is tested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return question.wasAsked(); }, waitMs));

    EXPECT_TRUE(awaitFuture(tunnel->stop()).succeeded());
    const auto outcome = awaitFuture(start);
    const auto error = outcome.errorAs<SSHConnectionError>();
    ASSERT_TRUE(error.has_value()) << outcome.errorText().toStdString();
    // The stop makes the pending start fail with NotConnected.
    EXPECT_EQ(error->kind(), SSHConnectionError::Kind::NotConnected);
    EXPECT_FALSE(isListening(configuration.localPort));
    EXPECT_TRUE(sessionsGone());
    // No event at all, not even Listening, is emitted for a start that a stop cut short.
    EXPECT_TRUE(log.events.isEmpty());
}

// The drop is told at once, with why, before any client comes; so is the
// connection's return.
TEST_F(LocalPortForwardTunnelTest, DroppedConnectionIsReestablishedWhileTheListenerStays)
{
    EventLog log;
    const auto configuration = forwardTo(*echoServer);
    auto tunnel = startedTunnel(configuration, log);
    ASSERT_EQ(echoThrough(configuration.localPort, "before"), "before");

    // killAll returns how many sessions it killed; more than zero means there was a connection to
    // drop.
    ASSERT_GT(SshdSessions::killAll(sshd->port()), 0);
    ASSERT_TRUE(log.waitFor(EventKind::Reconnected));
    // In the statuses compared here the first field goes 0 then 1, and the second is the number of
    // attempts allowed. The third is the drop reason, and the last stays empty until an attempt
    // has failed. Here the default reconnection is used.
    const QList<LocalPortForwardReconnectStatus> dropped{
        {0, LocalPortForwardReconnection{}.attempts, u"The server closed the SSH connection, or the network dropped it."_s, {}}};
    EXPECT_EQ(log.reconnectStatuses(), dropped);
    EXPECT_EQ(log.events.last().kind(), EventKind::Reconnected);
    EXPECT_EQ(echoThrough(configuration.localPort, "after"), "after");
    EXPECT_EQ(log.count(EventKind::Failed), 0);
    EXPECT_EQ(log.count(EventKind::ConnectionFailed), 0);
}

// A server that has gone for good: each failed attempt is told with its
// reason, connections that come in meanwhile are closed, and after the
// attempts the reconnection allows the forward ends, saying why, and frees
// its port.
TEST_F(LocalPortForwardTunnelTest, AServerThatStaysAwayEndsTheForwardAfterItsAttempts)
{
    // A separate sshd, so stopping it leaves the suite's shared sshd running.
    SshdFixture gone({u"PermitOpen 127.0.0.1:%1"_s.arg(echoServer->port())});
    ASSERT_TRUE(gone.start()) << gone.errorString().toStdString();
    const Host goneHost = accountKeyHost(2, u"Gone host"_s, gone);
    EventLog log;
    const auto configuration = forwardTo(*echoServer);
    // Room for a connection to come in between the two attempts.
    const LocalPortForwardReconnection reconnection{std::chrono::seconds(3), std::chrono::seconds(3), 2};
    LocalPortForwardTunnel tunnel(goneHost, configuration, questions.handler(), log.handler(), reconnection);
    ASSERT_TRUE(awaitFuture(tunnel.start()).succeeded());
    ASSERT_EQ(echoThrough(configuration.localPort, "before"), "before");

    gone.stop();
    // A second Reconnecting event means the first attempt has failed and the next one is waiting,
    // so the client below comes in during the reconnection.
    ASSERT_TRUE(log.waitFor(EventKind::Reconnecting, 2));
    {
        Client client(configuration.localPort);
        ASSERT_TRUE(client.isConnected());
        // This client is closed with no data and causes the one ConnectionFailed message checked
        // below.
        EXPECT_EQ(client.readAll(), QByteArray());
    }
    ASSERT_TRUE(log.waitFor(EventKind::Failed));
    const QString refused = SSHConnectionError(SSHConnectionError::Kind::ConnectionRefused).errorDescription();
    const QString dropped = u"The server closed the SSH connection, or the network dropped it."_s;
    const QList<LocalPortForwardReconnectStatus> statuses{{0, 2, dropped, {}}, {1, 2, dropped, refused}};
    EXPECT_EQ(log.reconnectStatuses(), statuses);
    EXPECT_EQ(log.messages(EventKind::ConnectionFailed),
              QStringList{u"Not forwarded: the SSH connection is down and is being made again."_s});
    EXPECT_EQ(log.messages(EventKind::Failed),
              QStringList{u"The SSH connection dropped, and 2 attempts to connect again failed. The last one: "_s
                          + refused});
    EXPECT_EQ(log.count(EventKind::Reconnected), 0);
    EXPECT_FALSE(isListening(configuration.localPort));
}

TEST_F(LocalPortForwardTunnelTest, ReconnectChecksTheHostKeyAgain)
{
    EventLog log;
    const auto configuration = forwardTo(*echoServer);
    auto tunnel = startedTunnel(configuration, log);
    // The fingerprint stored at first contact, which the reconnect must compare against.
    const auto pin = pinnedFingerprint(host.id);
    ASSERT_TRUE(pin.has_value());

    ASSERT_TRUE(sshd->restartWithNewHostKey()) << sshd->errorString().toStdString();
    ASSERT_GT(SshdSessions::killAll(sshd->port()), 0);
    ASSERT_TRUE(log.waitFor(EventKind::Failed));
    // Only one Reconnecting event: the key mismatch ends the forward at its first attempt, without
    // retrying.
    EXPECT_EQ(log.count(EventKind::Reconnecting), 1);
    EXPECT_EQ(log.messages(EventKind::Failed),
              QStringList{SSHConnectionError::hostKeyMismatch(*pin, sshd->hostKeyFingerprint()).errorDescription()});
    // The stored fingerprint is left as it was; the new key is not trusted in its place.
    EXPECT_EQ(pinnedFingerprint(host.id), pin);
    EXPECT_FALSE(isListening(configuration.localPort)) << "a forward that cannot come back stops listening";
}

TEST_F(LocalPortForwardTunnelTest, InvalidConfigurationFailsBeforeConnecting)
{
    EventLog log;
    // Local port 0 is invalid, so the start is rejected by validation.
    auto tunnel = makeTunnel({u"127.0.0.1"_s, 0, u"127.0.0.1"_s, echoServer->port()}, log);
    const auto start = awaitFuture(tunnel->start());
    EXPECT_EQ(start.errorAs<LocalPortForwardError>(), LocalPortForwardError::invalidPort(u"Local port"_s, 0));
    // No events at all: validation fails before anything listens.
    EXPECT_TRUE(log.events.isEmpty());
}

// Connections that come in the moment the forward listens, several at once,
// are all carried; and a client that resets its own connection (it closes
// it with bytes unread, as ssh-keyscan does once it has the key) ends only
// that connection: it is no failure of the forward, which said "The SSH
// session is not connected." for it. Nor is the stop that follows, which
// shuts the session down under connections still closing.
TEST_F(LocalPortForwardTunnelTest, ABurstAtTheStartIsCarriedAndAClientsResetIsNoFailure)
{
    // Eight clients per round. Odd-numbered ones reset their connection; even-numbered ones read
    // their echo to the end.
    constexpr int clients = 8;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        EventLog log;
        const auto configuration = forwardTo(*echoServer);
        auto tunnel = makeTunnel(configuration, log);
        QList<QByteArray> answers(clients);
        std::vector<std::thread> threads;
        // The threads start before start() is called, so they connect the moment the port begins
        // to listen.
        for (int index = 0; index < clients; ++index) {
            threads.emplace_back([&answers, &configuration, index] {
                answers[index] = burstClient(configuration.localPort, "client " + QByteArray::number(index),
                                             index % 2 == 1);
            });
        }
        const auto start = awaitFuture(tunnel->start());
        // The threads are joined before the start result is checked, because each may retry for up
        // to waitMs.
        for (auto &thread : threads)
            thread.join();
        ASSERT_TRUE(start.succeeded()) << start.errorText().toStdString();
        for (int index = 0; index < clients; ++index)
            EXPECT_EQ(answers[index], "client " + QByteArray::number(index));
        ASSERT_TRUE(awaitFuture(tunnel->stop()).succeeded());
        // On failure, every ConnectionFailed message is printed, one per line.
        EXPECT_EQ(log.count(EventKind::ConnectionFailed), 0)
            << log.messages(EventKind::ConnectionFailed).join(u'\n').toStdString();
        EXPECT_EQ(log.count(EventKind::Reconnecting), 0);
    }
}
