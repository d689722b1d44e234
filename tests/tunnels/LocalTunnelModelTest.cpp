/*
 * Drives LocalTunnelModel through real SSH port forwards to a single sshd that the whole suite
 * shares. That sshd may forward only to three loopback ports: an echo server, a port where nothing
 * listens, and a port that listens only once a test starts it. Each test starts tunnels on hosts
 * alpha and Beta and answers the host-key question of a first contact. It then polls the snapshots
 * in tunnels() for their phase, counters and failure messages. ProfileSheet and ProfileView attach
 * TunnelControlSheetModel and TunnelStatusListModel to the same model, so that a test can compare
 * what a card and a profile row show against the snapshot behind them.
 */
#include "common/UuidText.h"
#include "ssh/SSHConnectionError.h"
#include "tunnels/LocalTunnelModel.h"
#include "tunnels/TunnelControlSheetModel.h"
#include "tunnels/TunnelStore.h"
#include "tunnels/TunnelStatusListModel.h"
#include "support/LoopbackClient.h"
#include "support/LoopbackTcpServer.h"
#include "support/ReservedLoopbackPort.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/app/TunnelProfileFixtures.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using Phase = LocalTunnelState::Phase;

namespace {

// Upper bound for every poll, in milliseconds. A condition not met by then fails the test instead
// of hanging it.
constexpr int waitMs = 30000;

// A host's tunnels sheet over a store of its own, which holds one profile.
class ProfileSheet
{
public:
    // The profile is saved to the store before the sheet is given the model, the store and the
    // host.
    ProfileSheet(LocalTunnelModel &model, const Host &host, const TunnelProfile &profile)
    {
        EXPECT_TRUE(store.upsert(profile));
        sheet.setTunnelModel(&model);
        sheet.setTunnelStore(&store);
        sheet.setHost(QVariant::fromValue(host));
    }
    // The profile's row.
    QVariantMap row() const { return sheet.profileRows().value(0).toMap(); }

    QTemporaryDir folder;
    // Members are built in the order they are declared, so the folder exists before the store
    // takes a file path inside it.
    TunnelStore store{folder.filePath(u"tunnels.json"_s)};
    TunnelControlSheetModel sheet;
};

// What a person reads of a profile's tunnel: the host's status card and
// the profile's row on the sheet.
class ProfileView
{
public:
    // The sheet is built in the initialiser list, and the cards are then pointed at the same model
    // and filtered by the host's id as text.
    ProfileView(LocalTunnelModel &model, const Host &host, const TunnelProfile &profile)
        : sheet(model, host, profile)
    {
        cards.setTunnelModel(&model);
        cards.setHostId(UuidText::toString(host.id));
    }
    // Reads row 0 only, which is enough because each view here watches a host with a single
    // tunnel.
    QString card(int role) const { return cards.data(cards.index(0), role).toString(); }
    // The card's phase and its tone, then the profile's badge and its tone.
    QStringList phase() const
    {
        const QVariantMap row = sheet.row();
        return {card(TunnelStatusListModel::PhaseTitleRole), card(TunnelStatusListModel::PhaseToneRole),
                row.value(u"badgeText"_s).toString(), row.value(u"badgeTone"_s).toString()};
    }

    const ProfileSheet sheet;
    TunnelStatusListModel cards;
    // Declared after cards, so it is built after the cards and destroyed before them, and it
    // checks the cards' model on every change for as long as the view lives.
    QAbstractItemModelTester tester{&cards};
};

// What a listening tunnel with no failing connections reads as, on its card and on its profile's
// badge.
const QStringList activePhase{u"Tunnel active"_s, u"green"_s, u"Active"_s, u"green"_s};

class LocalTunnelModelTest : public ::testing::Test
{
protected:
    // PermitOpen lets the sshd forward only to these three ports. The start result is stored
    // rather than asserted, so that SetUp can skip each test on its own when sshd could not run.
    static void SetUpTestSuite()
    {
        echoServer = new LoopbackTcpServer(&LoopbackTcpServer::echo);
        closedPort = new ReservedLoopbackPort;
        laterPort = new ReservedLoopbackPort;
        sshd = new SshdFixture({u"PermitOpen 127.0.0.1:%1 127.0.0.1:%2 127.0.0.1:%3"_s.arg(echoServer->port())
                                    .arg(closedPort->port())
                                    .arg(laterPort->port())});
        sshdStarted = sshd->start();
    }

    // Deletes in the reverse order of creation, so the sshd goes before the ports and the server
    // it forwards to.
    static void TearDownTestSuite()
    {
        delete sshd;
        delete laterPort;
        delete closedPort;
        delete echoServer;
    }

    void SetUp() override
    {
        if (!sshdStarted)
            GTEST_SKIP() << "no sshd: " << sshd->errorString().toStdString();
        // The two hosts differ in the letter case of their names, which the ordering check in the
        // conflict test relies on.
        alpha = accountKeyHost(1, u"alpha"_s, *sshd);
        beta = accountKeyHost(2, u"Beta"_s, *sshd);
    }

    // Default arguments are evaluated on each call, so every forward() without a port asks
    // freePort for a new one. The far end is always the echo server.
    static LocalPortForwardConfiguration forward(const QString &bindHost = u"127.0.0.1"_s,
                                                 int localPort = ReservedLoopbackPort::freePort())
    {
        return {bindHost, localPort, u"127.0.0.1"_s, echoServer->port()};
    }

    // Linear search by id. It returns null once the model has dropped the snapshot, which is what
    // stopAndWait waits for.
    const LocalTunnelSnapshot *find(const QUuid &id) const
    {
        const auto found = std::ranges::find(model.tunnels(), id, &LocalTunnelSnapshot::id);
        return found == model.tunnels().cend() ? nullptr : &*found;
    }
    // Null unless exactly one tunnel is listed.
    const LocalTunnelSnapshot *only() const { return model.tunnels().size() == 1 ? &model.tunnels().first() : nullptr; }

    // Also false if the tunnel disappears, because find must succeed before its phase is read.
    bool waitForPhase(const QUuid &id, Phase phase) const
    {
        return QTest::qWaitFor([&] { return find(id) && find(id)->state.phase() == phase; }, waitMs);
    }
    bool waitForQuestion() const
    {
        return QTest::qWaitFor([&] { return model.hasHostKeyQuestion(); }, waitMs);
    }
    // Answers the host-key question of a first contact.
    void answer(bool trust)
    {
        ASSERT_TRUE(waitForQuestion());
        // Answers the question that is open now; an answer carrying any other id is ignored, as
        // the rejected-key test shows.
        model.answerHostKeyQuestion(model.hostKeyQuestionId(), trust);
    }
    // A tunnel started, trusted on first contact, and listening.
    QUuid startListening(const Host &host, const LocalPortForwardConfiguration &configuration,
                         const std::optional<QUuid> &profileID = std::nullopt, const QString &name = u"Web"_s)
    {
        model.start(host, configuration, profileID, name);
        // Once trust has pinned a host's key, later starts on that host ask nothing, so only a
        // host with no pin is answered here.
        if (!pinnedFingerprint(host.id))
            answer(true);
        // Matches on the normalized configuration, because start stores it normalized; for
        // example, blanks around the bind host are trimmed.
        const auto started = std::ranges::find_if(model.tunnels(), [&](const LocalTunnelSnapshot &tunnel) {
            return tunnel.host.id == host.id && tunnel.configuration == configuration.normalized();
        });
        EXPECT_NE(started, model.tunnels().cend());
        // An empty id keeps the lookup below from dereferencing the end iterator; the wait on it
        // then fails with "gone".
        const QUuid id = started == model.tunnels().cend() ? QUuid() : started->id;
        EXPECT_TRUE(waitForPhase(id, Phase::Listening)) << (find(id) ? find(id)->state.failureMessage().toStdString() : "gone");
        return id;
    }
    void stopAndWait(const QUuid &id)
    {
        // stop only asks the engine to stop, and the snapshot goes on a later turn, so its removal
        // is polled.
        model.stop(id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !find(id); }, waitMs));
    }

    static inline SshdFixture *sshd = nullptr;
    static inline bool sshdStarted = false;
    static inline LoopbackTcpServer *echoServer = nullptr;
    static inline ReservedLoopbackPort *closedPort = nullptr;
    // Closed until a test makes it listen.
    static inline ReservedLoopbackPort *laterPort = nullptr;

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    Host alpha;
    Host beta;
    LocalTunnelModel model;
};

int openFileCount()
{
    // Each entry of /proc/self/fd is one open descriptor of this process. The count works on Linux
    // only.
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

int threadCount()
{
    // Each entry of /proc/self/task is one thread of this process.
    return int(QDir(u"/proc/self/task"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

} // namespace

TEST_F(LocalTunnelModelTest, StartListensCountsBothWaysAndARestartKeepsTheId)
{
    TunnelStatusListModel cards;
    QAbstractItemModelTester tester(&cards, QAbstractItemModelTester::FailureReportingMode::Fatal);
    cards.setTunnelModel(&model);
    // The cards are pointed at an unrelated id and then at an empty one before alpha's; only the
    // last id decides the rows.
    cards.setHostId(u"00000000-0000-0000-0000-000000000001"_s);
    cards.setHostId(QString());
    cards.setHostId(UuidText::toString(alpha.id));

    // Blanks around the bind host must be trimmed, as the check on localBindHost below expects.
    const auto configuration = forward(u"  127.0.0.1 "_s);
    model.start(alpha, configuration, std::nullopt, u"Ad Hoc Tunnel"_s);
    // The snapshot exists as soon as start returns, in Starting, while the host-key question is
    // still unanswered.
    ASSERT_NE(only(), nullptr) << "stored before the engine is awaited";
    EXPECT_EQ(only()->state.phase(), Phase::Starting);
    EXPECT_EQ(only()->configuration.localBindHost, u"127.0.0.1"_s);
    EXPECT_EQ(cards.rowCount(), 1);
    answer(true);
    const QUuid id = only()->id;
    ASSERT_TRUE(waitForPhase(id, Phase::Listening));
    EXPECT_EQ(only()->state.info().boundPort, configuration.localPort);
    EXPECT_TRUE(pinnedFingerprint(alpha.id).has_value()) << "trust pins the key";
    EXPECT_EQ(cards.data(cards.index(0), TunnelStatusListModel::ListeningTextRole).toString(),
              u"127.0.0.1:%1"_s.arg(configuration.localPort));

    // 1 MiB plus 3 bytes of random data, and the fixed seed 5 gives the same bytes on every run.
    QByteArray data(1024 * 1024 + 3, Qt::Uninitialized);
    QRandomGenerator generator(5);
    for (char &byte : data)
        byte = char(generator.bounded(256));
    ASSERT_EQ(LoopbackClient::echoThrough(configuration.localPort, data), data);
    const quint64 total = quint64(data.size());
    // The counters reach the model asynchronously, so they are polled; through the echo server
    // both directions carry the full size.
    EXPECT_TRUE(QTest::qWaitFor([&] { return only()->bytesToRemote == total && only()->bytesFromRemote == total; },
                                waitMs));
    EXPECT_EQ(cards.data(cards.index(0), TunnelStatusListModel::BytesOutTextRole).toString(),
              TunnelStatusListModel::byteCountText(total));

    const QDateTime firstStart = only()->startedAt;
    // A second start with the same configuration restarts the tunnel: startedAt moves on, the id
    // stays, and both counters start again at zero.
    model.start(alpha, configuration, std::nullopt, u"Ad Hoc Tunnel"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return only() && only()->startedAt > firstStart; }, waitMs));
    ASSERT_TRUE(waitForPhase(id, Phase::Listening)) << "a restart keeps the id";
    EXPECT_EQ(only()->bytesToRemote, 0u);
    EXPECT_EQ(only()->bytesFromRemote, 0u);
    EXPECT_EQ(LoopbackClient::echoThrough(configuration.localPort, "again"), "again");

    stopAndWait(id);
    EXPECT_FALSE(LoopbackClient::isListening(configuration.localPort));
    EXPECT_EQ(cards.rowCount(), 0);
}

TEST_F(LocalTunnelModelTest, ConflictsAreRefusedAcrossHostsButNamesAreNotResolved)
{
    const auto configuration = forward();
    const QUuid first = startListening(alpha, configuration, std::nullopt, u"Web"_s);

    // Names the tunnel and the host holding the address. conflictMessage adds advice to it, while
    // startErrorMessage holds the short text alone.
    const QString shortText = u"Local port 127.0.0.1:%1 is already used by Web on alpha."_s.arg(configuration.localPort);
    EXPECT_FALSE(model.canStart(beta, configuration, std::nullopt));
    EXPECT_EQ(model.conflictMessage(configuration, beta, std::nullopt),
              shortText + u" Stop it or choose a different local port."_s);
    model.start(beta, configuration, std::nullopt, u"Other"_s);
    EXPECT_EQ(model.startErrorMessage(), shortText);
    // A refused start stores no snapshot.
    EXPECT_EQ(model.tunnels().size(), 1);

    // Capitals and blanks name the same address.
    auto shouting = configuration;
    shouting.localBindHost = u" 127.0.0.1 "_s;
    EXPECT_TRUE(model.conflictMessage(shouting, beta, std::nullopt).has_value());

    // "localhost" is another key: the check passes and the bind fails.
    const auto byName = forward(u"LOCALHOST"_s, configuration.localPort);
    // The conflict check compares the bind host as text, so "LOCALHOST" passes and the failure
    // only comes when the operating system refuses the bind.
    EXPECT_TRUE(model.canStart(beta, byName, std::nullopt));
    model.start(beta, byName, std::nullopt, u"By name"_s);
    const auto second = std::ranges::find(model.tunnels(), u"By name"_s, &LocalTunnelSnapshot::displayName)->id;
    // Beta's key is not pinned yet, so this start asks as a first contact.
    answer(true);
    ASSERT_TRUE(waitForPhase(second, Phase::Failed));
    EXPECT_TRUE(find(second)->state.failureMessage().startsWith(
        u"Local port LOCALHOST:%1 is already in use."_s.arg(configuration.localPort)))
        << find(second)->state.failureMessage().toStdString();
    EXPECT_TRUE(model.startErrorMessage().isEmpty()) << "a failed start sets no start error";
    EXPECT_EQ(find(first)->state.phase(), Phase::Listening);

    // alpha's tunnels come first, whatever the letter case.
    EXPECT_EQ(model.tunnels().first().host.name, u"alpha"_s);

    // Dismissing the failed one and stopping the first frees the address.
    stopAndWait(second);
    stopAndWait(first);
    EXPECT_TRUE(model.canStart(beta, configuration, std::nullopt));
}

TEST_F(LocalTunnelModelTest, RejectedKeyFailsAndAStopWhileAskingFreesThePort)
{
    const auto configuration = forward();
    model.start(alpha, configuration, std::nullopt, u"Web"_s);
    const QUuid id = only()->id;
    ASSERT_TRUE(waitForQuestion());
    // The question carries the fingerprint of the sshd's own host key.
    EXPECT_EQ(model.pendingFingerprint(), sshd->hostKeyFingerprint());
    // The host name, account and address are wrapped in Unicode first-strong-isolate and
    // pop-directional-isolate marks.
    EXPECT_TRUE(model.hostKeyAlertMessage().startsWith(
        u"Starting a tunnel through \u2068alpha\u2069 (\u2068%1\u2069@\u2068127.0.0.1\u2069:%2)."_s
            .arg(sshd->account().name())
            .arg(sshd->port())));
    // While a question is open, no host may start a tunnel. This is not a conflict, so
    // conflictMessage has no value.
    EXPECT_FALSE(model.canStart(beta, forward(), std::nullopt)) << "no start while a question is open";
    model.start(beta, forward(), std::nullopt, u"Other"_s);
    EXPECT_EQ(model.startErrorMessage(),
              u"Finish or cancel the current host-key prompt before starting another tunnel."_s);
    EXPECT_FALSE(model.conflictMessage(forward(), beta, std::nullopt).has_value());

    // An id that is not the current question's is ignored, and the question stays open.
    model.answerHostKeyQuestion(model.hostKeyQuestionId() + 1, true);
    EXPECT_TRUE(model.hasHostKeyQuestion()) << "an answer to another question is ignored";
    // Rejecting fails the tunnel with HostKeyRejected and pins nothing.
    model.answerHostKeyQuestion(model.hostKeyQuestionId(), false);
    ASSERT_TRUE(waitForPhase(id, Phase::Failed));
    EXPECT_EQ(find(id)->state.failureMessage(), SSHConnectionError(SSHConnectionError::Kind::HostKeyRejected).errorDescription());
    EXPECT_FALSE(pinnedFingerprint(alpha.id).has_value());

    // Started again (a restart of the failed tunnel), then stopped while it asks.
    model.start(alpha, configuration, std::nullopt, u"Web"_s);
    ASSERT_TRUE(waitForQuestion());
    // Starting a failed tunnel again reuses its id.
    EXPECT_EQ(only()->id, id);
    EXPECT_EQ(only()->state.phase(), Phase::Starting);
    model.stop(id);
    // The question goes as soon as stop returns. The snapshot, the sshd processes and the local
    // listener go later, and are polled.
    EXPECT_FALSE(model.hasHostKeyQuestion()) << "the stop rejects the question";
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.tunnels().isEmpty(); }, waitMs));
    EXPECT_TRUE(QTest::qWaitFor([] { return SshdSessions::processes(sshd->port()).isEmpty(); }, waitMs));
    EXPECT_FALSE(LoopbackClient::isListening(configuration.localPort));
    EXPECT_FALSE(pinnedFingerprint(alpha.id).has_value());
}

// A server that hangs up while its host key waits for an answer takes the
// question with it, and the card says why.
TEST_F(LocalTunnelModelTest, AQuestionWhoseConnectionEndedIsWithdrawnSayingWhy)
{
    model.start(alpha, forward(), std::nullopt, u"Web"_s);
    const QUuid id = only()->id;
    ASSERT_TRUE(waitForQuestion());
    // Kills the sshd sessions on the port, ending the connection that holds the question open.
    ASSERT_GT(SshdSessions::killAll(sshd->port()), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.hasHostKeyQuestion(); }, waitMs)) << "the question stayed open";
    ASSERT_TRUE(waitForPhase(id, Phase::Failed));
    EXPECT_EQ(find(id)->state.failureMessage(),
              SSHConnectionError(SSHConnectionError::Kind::ClosedWhileAwaitingTrust).errorDescription());
    EXPECT_FALSE(pinnedFingerprint(alpha.id).has_value());
}

TEST_F(LocalTunnelModelTest, OverlappingFirstContactsRejectTheDisplacedQuestion)
{
    const auto first = forward();
    const auto second = forward();
    // Both starts are first contacts made before either one has asked, so both snapshots are
    // stored.
    model.start(alpha, first, std::nullopt, u"First"_s);
    model.start(beta, second, std::nullopt, u"Second"_s);
    ASSERT_EQ(model.tunnels().size(), 2) << "both passed their checks before either asked";
    const QUuid firstID = std::ranges::find(model.tunnels(), u"First"_s, &LocalTunnelSnapshot::displayName)->id;
    const QUuid secondID = std::ranges::find(model.tunnels(), u"Second"_s, &LocalTunnelSnapshot::displayName)->id;

    // Whichever asks second displaces the first question, which is rejected.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto failed = [&](const QUuid &id) { return find(id) && find(id)->state.phase() == Phase::Failed; };
        return failed(firstID) || failed(secondID);
    }, waitMs));
    ASSERT_TRUE(model.hasHostKeyQuestion());
    const bool firstFailed = find(firstID)->state.phase() == Phase::Failed;
    const QUuid waiting = firstFailed ? secondID : firstID;
    // Trusting the question that remains lets its tunnel listen and clears the alert text.
    model.answerHostKeyQuestion(model.hostKeyQuestionId(), true);
    EXPECT_TRUE(waitForPhase(waiting, Phase::Listening));
    EXPECT_TRUE(model.hostKeyAlertMessage().isEmpty());
}

TEST_F(LocalTunnelModelTest, ChangedKeyAfterADroppedSessionFailsAndDismissRemovesIt)
{
    const auto configuration = forward();
    const QUuid id = startListening(alpha, configuration);
    // After the sessions are killed, the tunnel reconnects with its pinned key, and the echo
    // through it works again.
    ASSERT_GT(SshdSessions::killAll(sshd->port()), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return LoopbackClient::echoThrough(configuration.localPort, "back") == "back"; },
                                waitMs));
    EXPECT_TRUE(waitForPhase(id, Phase::Listening));

    const QString pin = *pinnedFingerprint(alpha.id);
    // The new host key takes effect for new connections, so the sessions are killed to make the
    // reconnect meet it. It then fails with a mismatch that names the pinned fingerprint and the
    // new one.
    ASSERT_TRUE(sshd->restartWithNewHostKey()) << sshd->errorString().toStdString();
    SshdSessions::killAll(sshd->port());
    ASSERT_TRUE(waitForPhase(id, Phase::Failed));
    EXPECT_EQ(find(id)->state.failureMessage(),
              SSHConnectionError::hostKeyMismatch(pin, sshd->hostKeyFingerprint()).errorDescription());
    EXPECT_FALSE(LoopbackClient::isListening(configuration.localPort));
    // The failed engine was released on a later turn; the snapshot stays
    // until it is dismissed.
    QCoreApplication::processEvents();
    ASSERT_NE(find(id), nullptr);
    // A failed tunnel is not counted as holding its address.
    EXPECT_TRUE(model.canStart(beta, configuration, std::nullopt)) << "a failed tunnel holds no address";
    stopAndWait(id);
    EXPECT_TRUE(model.tunnels().isEmpty());
}

TEST_F(LocalTunnelModelTest, EventsAndCountersFollowTheTable)
{
    const auto configuration = forward();
    const QUuid id = startListening(alpha, configuration);
    // The counter is unsigned 64-bit: max plus 1 wraps to 0, and plus 2 more gives 2.
    model.handle(LocalPortForwardEvent::bytes(std::numeric_limits<quint64>::max(), 0), id);
    model.handle(LocalPortForwardEvent::bytes(3, 0), id);
    EXPECT_EQ(find(id)->bytesToRemote, 2u) << "the counter wraps around";
    model.handle(LocalPortForwardEvent::connectionFailed(u"refused"_s), id);
    EXPECT_EQ(find(id)->lastConnectionError, u"refused"_s);

    // A drop changes the phase and forgets what failed before it; what is
    // refused while reconnecting is counted anew, and forgotten once the
    // connection is back.
    const LocalPortForwardRuntimeInfo info = find(id)->state.info();
    // The first field is the count of failed attempts, as failedAttempts later reads it.
    const LocalPortForwardReconnectStatus dropped{0, 10, u"gone"_s};
    model.handle(LocalPortForwardEvent::reconnecting(dropped), id);
    // The reconnecting state keeps the listener info it had while listening.
    EXPECT_EQ(find(id)->state, LocalTunnelState::reconnecting(info, dropped));
    EXPECT_EQ(find(id)->failedConnections, 0);
    EXPECT_FALSE(find(id)->lastConnectionError.has_value());
    EXPECT_TRUE(find(id)->state.isActive()) << "its listener still holds the address";
    // A connection refused while reconnecting is counted from zero again.
    model.handle(LocalPortForwardEvent::connectionFailed(u"not forwarded"_s), id);
    const LocalPortForwardReconnectStatus failedOnce{1, 10, u"refused"_s};
    model.handle(LocalPortForwardEvent::reconnecting(failedOnce), id);
    EXPECT_EQ(find(id)->state, LocalTunnelState::reconnecting(info, failedOnce));
    EXPECT_EQ(find(id)->failedConnections, 1) << "the count goes on while reconnecting";
    // Reconnected goes back to listening and clears the count, the last error and the failing
    // flag.
    model.handle(LocalPortForwardEvent::reconnected(), id);
    EXPECT_EQ(find(id)->state, LocalTunnelState::listening(info));
    EXPECT_EQ(find(id)->failedConnections, 0);
    EXPECT_FALSE(find(id)->lastConnectionError.has_value());
    EXPECT_FALSE(find(id)->isFailingConnections);
    model.handle(LocalPortForwardEvent::reconnected(), id);
    EXPECT_EQ(find(id)->state, LocalTunnelState::listening(info)) << "only a reconnecting tunnel comes back";

    model.handle(LocalPortForwardEvent::bytes(1, 0), UuidText::make());
    EXPECT_EQ(model.tunnels().size(), 1) << "events for unknown ids are ignored";

    // A stop of an unknown id only clears the start error.
    model.start(beta, configuration, std::nullopt, u"Refused"_s);
    ASSERT_FALSE(model.startErrorMessage().isEmpty());
    model.stop(UuidText::make());
    EXPECT_TRUE(model.startErrorMessage().isEmpty());
    stopAndWait(id);
}

// A far port where nothing listens: the tunnel listens on, and its card
// counts the connections that failed and gives the server's reason.
TEST_F(LocalTunnelModelTest, ConnectionsThatFailAreCountedWithTheServersReason)
{
    // The far end is the suite's closed port: sshd may forward to it, but nothing listens there.
    const LocalPortForwardConfiguration configuration{u"127.0.0.1"_s, ReservedLoopbackPort::freePort(),
                                                     u"127.0.0.1"_s, closedPort->port()};
    const QUuid id = startListening(alpha, configuration);
    // Each client connects to the local listener and is closed without data. Each failure is
    // waited for before the next attempt, so the count goes to 1 and then to 2.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        LoopbackClient client(configuration.localPort);
        ASSERT_TRUE(client.isConnected());
        EXPECT_EQ(client.readAll(), QByteArray());
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(id)->failedConnections == attempt; }, waitMs));
    }
    const QString reason = SSHConnectionError::forwardRefused(SSHConnectionError::Kind::ForwardTargetUnreachable,
                                                              u"Connection refused"_s)
                               .errorDescription();
    // Failing connections leave the tunnel listening.
    EXPECT_EQ(find(id)->state.phase(), Phase::Listening);
    EXPECT_EQ(find(id)->lastConnectionError, reason);
    ASSERT_TRUE(find(id)->lastConnectionFailureAt.isValid());

    TunnelStatusListModel cards;
    QAbstractItemModelTester tester(&cards);
    cards.setTunnelModel(&model);
    cards.setHostId(UuidText::toString(alpha.id));
    ASSERT_EQ(cards.rowCount(), 1);
    // The card formats the time of the last failure in the current locale as HH:mm:ss.
    const QString time = QLocale().toString(find(id)->lastConnectionFailureAt.time(), u"HH:mm:ss"_s);
    EXPECT_EQ(cards.data(cards.index(0), TunnelStatusListModel::LastConnectionErrorRole).toString(),
              u"2 connections failed, the last at "_s + time + u":\n"_s + reason);
    stopAndWait(id);
}

// A tunnel that listens while every connection through it fails does not
// read as active: its card and its profile's badge say it is failing, and
// both read as active again once a connection goes through.
TEST_F(LocalTunnelModelTest, ATunnelReadsFailingUntilAConnectionGoesThrough)
{
    const TunnelProfile profile =
        loopbackTunnelProfile(u"Later"_s, alpha.id, ReservedLoopbackPort::freePort(), laterPort->port());
    const ProfileView view(model, alpha, profile);
    const auto phase = [&] { return view.phase(); };
    const QStringList failing{u"Connections failing"_s, u"orange"_s, u"Failing"_s, u"orange"_s};

    const QUuid id = startListening(alpha, profile.configuration(), profile.id);
    ASSERT_EQ(view.cards.rowCount(), 1);
    EXPECT_EQ(phase(), activePhase) << "no connection has failed yet";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        LoopbackClient client(profile.localPort);
        ASSERT_TRUE(client.isConnected());
        EXPECT_EQ(client.readAll(), QByteArray());
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(id)->failedConnections == attempt; }, waitMs));
        EXPECT_EQ(phase(), failing);
    }
    EXPECT_NE(view.card(TunnelStatusListModel::LastConnectionErrorRole), QString()) << "the reason is shown with it";

    // After laterPort starts listening, a connection that goes through is enough to read active
    // again.
    ASSERT_TRUE(laterPort->startListening());
    LoopbackClient client(profile.localPort);
    ASSERT_TRUE(client.isConnected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return phase() == activePhase; }, waitMs)) << phase().join(u", "_s).toStdString();
    EXPECT_EQ(find(id)->failedConnections, 2) << "the failures stay counted";
    stopAndWait(id);
}

// The tunnel's server goes away, its listener and the tunnel's own
// connection with it. Before any client connects, the card and the
// profile's badge say the tunnel is reconnecting, never active, with the
// attempt and why; a client refused meanwhile is counted. Once the server
// is back they read active, and nothing of the outage stays.
TEST_F(LocalTunnelModelTest, ATunnelWhoseServerIsGoneReadsReconnectingUntilItIsBack)
{
    // A server of this test's own, which can be stopped without touching the suite's sshd. It may
    // forward to the echo server only.
    SshdFixture gone({u"PermitOpen 127.0.0.1:%1"_s.arg(echoServer->port())});
    ASSERT_TRUE(gone.start()) << gone.errorString().toStdString();
    const Host gamma = accountKeyHost(3, u"gamma"_s, gone);
    const TunnelProfile profile =
        loopbackTunnelProfile(u"Echo"_s, gamma.id, ReservedLoopbackPort::freePort(), echoServer->port());
    ProfileView view(model, gamma, profile);
    const auto card = [&](int role) { return view.card(role); };
    const auto phase = [&] { return view.phase(); };
    const QStringList reconnecting{u"Reconnecting\u2026"_s, u"orange"_s, u"Reconnecting"_s, u"orange"_s};
    QStringList greenWhileDown;
    // Records any green reading seen while the first tunnel is Reconnecting; the list must stay
    // empty to the end.
    QObject::connect(&model, &LocalTunnelModel::tunnelsChanged, &view.cards, [&] {
        if (!model.tunnels().isEmpty() && model.tunnels().first().state.phase() == Phase::Reconnecting
            && phase().contains(u"green"_s))
            greenWhileDown = phase();
    });

    const QUuid id = startListening(gamma, profile.configuration(), profile.id);
    ASSERT_EQ(phase(), activePhase);
    gone.stop();
    // Whatever still holds a connection to its port ends too: the server
    // has gone, and the tunnel's own connection with it.
    SshdSessions::killAll(gone.port());
    ASSERT_EQ(SshdSessions::connections(gone.port()), 0);
    // Polls until at least one reconnect attempt has failed, then checks that the card's detail
    // names that attempt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(id)->state.reconnectStatus().failedAttempts >= 1; }, waitMs))
        << phase().join(u", "_s).toStdString();
    EXPECT_EQ(phase(), reconnecting);
    const QString refused = SSHConnectionError(SSHConnectionError::Kind::ConnectionRefused).errorDescription();
    EXPECT_TRUE(card(TunnelStatusListModel::PhaseDetailRole).endsWith(u"\nAttempt 1 of 10 to connect again failed: "_s + refused))
        << card(TunnelStatusListModel::PhaseDetailRole).toStdString();
    EXPECT_EQ(card(TunnelStatusListModel::ListeningTextRole), u"127.0.0.1:%1"_s.arg(profile.localPort))
        << "the listener stays open";
    {
        // The client connects to the listener that stays open, and is closed with no data while
        // the SSH connection is down.
        LoopbackClient client(profile.localPort);
        ASSERT_TRUE(client.isConnected());
        EXPECT_EQ(client.readAll(), QByteArray());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(id)->failedConnections == 1; }, waitMs));
    EXPECT_EQ(find(id)->state.phase(), Phase::Reconnecting);
    EXPECT_EQ(phase(), reconnecting) << "a refused client changes no phase";

    ASSERT_TRUE(gone.startAgain()) << gone.errorString().toStdString();
    ASSERT_TRUE(waitForPhase(id, Phase::Listening));
    EXPECT_EQ(phase(), activePhase);
    // Once the tunnel is back, the reconnect detail and the refusal from the outage are both
    // cleared.
    EXPECT_EQ(card(TunnelStatusListModel::PhaseDetailRole), QString());
    EXPECT_EQ(card(TunnelStatusListModel::LastConnectionErrorRole), QString()) << "the outage's refusal no longer holds";
    EXPECT_EQ(LoopbackClient::echoThrough(profile.localPort, "back"), "back");
    EXPECT_EQ(greenWhileDown, QStringList()) << "green while the SSH connection was down";
    stopAndWait(id);
}

TEST_F(LocalTunnelModelTest, StopAllStopsOnlyThatHostsTunnels)
{
    const QUuid a1 = startListening(alpha, forward(), std::nullopt, u"one"_s);
    const QUuid a2 = startListening(alpha, forward(), std::nullopt, u"two"_s);
    const QUuid b1 = startListening(beta, forward(), std::nullopt, u"three"_s);
    // Stops every tunnel of alpha and leaves Beta's listening.
    model.stopAll(alpha.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find(a1) && !find(a2); }, waitMs));
    ASSERT_NE(find(b1), nullptr);
    EXPECT_EQ(find(b1)->state.phase(), Phase::Listening);
    stopAndWait(b1);
}

TEST_F(LocalTunnelModelTest, ManyStartsAndStopsLeaveNoFilesOrThreadsBehind)
{
    const auto configuration = forward();
    // The first start and stop pins the key, so no round in the loop asks. The short wait lets the
    // baseline settle before the counts are taken.
    stopAndWait(startListening(alpha, configuration));
    QTest::qWait(50);
    const int files = openFileCount();
    const int threads = threadCount();
    for (int round = 0; round < 200; ++round) {
        model.start(alpha, configuration, std::nullopt, u"Web"_s);
        const QUuid id = only()->id;
        // Even rounds stop a tunnel that is listening; odd rounds stop one still starting.
        if (round % 2 == 0)
            ASSERT_TRUE(waitForPhase(id, Phase::Listening)) << round;
        stopAndWait(id);
    }
    // Polled, because engines and their threads are released after the snapshot goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openFileCount() <= files && threadCount() <= threads; }, waitMs))
        << openFileCount() << " files (" << files << " before), " << threadCount() << " threads (" << threads
        << " before)";
}

// A profile edited while its tunnel runs: the row shows what the tunnel
// listens on, with the saved endpoints apart, until a restart uses them.
TEST_F(LocalTunnelModelTest, AnEditedProfileShowsWhatItsRunningTunnelListensOn)
{
    TunnelProfile profile =
        loopbackTunnelProfile(u"Web"_s, alpha.id, ReservedLoopbackPort::freePort(), echoServer->port());
    ProfileSheet shown(model, alpha, profile);
    TunnelStore &store = shown.store;
    TunnelControlSheetModel &sheet = shown.sheet;
    const auto row = [&] { return shown.row(); };
    const QString running = u"127.0.0.1:%1 \u2192 127.0.0.1:%2"_s.arg(profile.localPort).arg(profile.remotePort);

    const QUuid id = startListening(alpha, profile.configuration(), profile.id);
    const qint64 listeningPort = profile.localPort;
    // The saved profile now names a new local port, while the running tunnel still listens on the
    // old one.
    profile.localPort = ReservedLoopbackPort::freePort();
    ASSERT_TRUE(store.upsert(profile));
    const QString saved = u"127.0.0.1:%1 \u2192 127.0.0.1:%2"_s.arg(profile.localPort).arg(profile.remotePort);
    // addressText follows the running configuration, and pendingAddressText shows the saved one
    // that differs from it.
    EXPECT_EQ(row().value(u"addressText"_s).toString(), running);
    EXPECT_EQ(row().value(u"pendingAddressText"_s).toString(), saved);
    EXPECT_EQ(row().value(u"badgeText"_s).toString(), u"Active"_s);
    EXPECT_TRUE(LoopbackClient::isListening(listeningPort));
    EXPECT_FALSE(LoopbackClient::isListening(profile.localPort));

    const QStringList form{sheet.localBindHost(), sheet.localPortText(), sheet.remoteHost(), sheet.remotePortText()};
    // Starting the profile restarts the same tunnel id with the saved configuration.
    sheet.startProfile(UuidText::toString(profile.id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(id) && find(id)->configuration == profile.configuration(); }, waitMs));
    // Starting a profile leaves the ad hoc form as it was.
    EXPECT_EQ(QStringList({sheet.localBindHost(), sheet.localPortText(), sheet.remoteHost(), sheet.remotePortText()}),
              form);
    ASSERT_TRUE(waitForPhase(id, Phase::Listening));
    EXPECT_EQ(row().value(u"addressText"_s).toString(), saved);
    // Once the tunnel runs what is saved, nothing is pending.
    EXPECT_EQ(row().value(u"pendingAddressText"_s).toString(), QString());
    EXPECT_TRUE(LoopbackClient::isListening(profile.localPort));
    stopAndWait(id);
}
