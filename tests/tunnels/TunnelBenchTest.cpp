// Not tests: the tunnel benchmarks that bench/tunnel_bench.sh runs. They are
// disabled, so ctest never runs them; they print rates and ratios against
// OpenSSH's `ssh -L` measured against the same sshd in the same rounds, and
// assert none.
#include "common/UuidText.h"
#include "ssh/LocalPortForwardTunnel.h"
#include "support/BenchPeer.h"
#include "support/FutureOutcome.h"
#include "support/LoopbackTcpServer.h"
#include "support/ReservedLoopbackPort.h"
#include "tunnels/LocalTunnelModel.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / qsizetype(sizeof(quint32)));
    return bytes;
}

int connectTo(int port)
{
    const int fd = LoopbackTcpServer::connectTo(port);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

struct TunnelFigures
{
    double uploadSeconds = 0;
    double downloadSeconds = 0;
    double roundTripMicroseconds = 0;
};

// Upload into a sink, download from a source, then ping-pong small messages
// with an echo server, all through the forward listening on `port`.
TunnelFigures measureForward(int sinkPort, int sourcePort, int echoPort, const QByteArray &payload, int messages)
{
    TunnelFigures figures;
    QElapsedTimer timer;
    {
        const int fd = connectTo(sinkPort);
        timer.start();
        LoopbackTcpServer::sendAll(fd, payload);
        ::shutdown(fd, SHUT_WR);
        LoopbackTcpServer::readAll(fd); // the sink closes once it has everything
        figures.uploadSeconds = seconds(timer);
        ::close(fd);
    }
    {
        const int fd = connectTo(sourcePort);
        timer.start();
        const qsizetype received = LoopbackTcpServer::readAll(fd).size();
        figures.downloadSeconds = seconds(timer);
        EXPECT_EQ(received, payload.size());
        ::close(fd);
    }
    {
        const int fd = connectTo(echoPort);
        const QByteArray message(64, 'm');
        char answer[64];
        timer.start();
        for (int i = 0; i < messages; ++i) {
            LoopbackTcpServer::sendAll(fd, message);
            for (qsizetype got = 0; got < message.size();) {
                const ssize_t count = ::recv(fd, answer, size_t(message.size() - got), 0);
                if (count <= 0)
                    break;
                got += count;
            }
        }
        figures.roundTripMicroseconds = double(timer.nsecsElapsed()) / 1e3 / messages;
        ::close(fd);
    }
    return figures;
}

// Both directions and the round trip, ours against ssh -L, round by round.
struct TunnelComparisons
{
    void add(const TunnelFigures &ours, const TunnelFigures &theirs, qsizetype size)
    {
        upload.add(megabytesPerSecond(size, ours.uploadSeconds), megabytesPerSecond(size, theirs.uploadSeconds));
        download.add(megabytesPerSecond(size, ours.downloadSeconds), megabytesPerSecond(size, theirs.downloadSeconds));
        roundTrip.add(ours.roundTripMicroseconds, theirs.roundTripMicroseconds);
    }

    BenchComparison upload;
    BenchComparison download;
    BenchComparison roundTrip;
};

// Ours first in even rounds, theirs first in odd ones: whoever goes second
// finds caches warm and the machine's load changed, and neither side should
// gain from that.
template <typename Ours, typename Theirs>
void inTurns(int round, Ours ours, Theirs theirs)
{
    if (round % 2 == 0) {
        ours();
        theirs();
    } else {
        theirs();
        ours();
    }
}

// `ssh -L` for each target on free local ports, started and probed
// through the last one; the local ports, or none when it did not come up.
QList<int> startSshL(const BenchPeer &peer, const QList<int> &targets, QProcess &ssh)
{
    QList<int> ports;
    QStringList forwards;
    for (const int target : targets) {
        ports.append(ReservedLoopbackPort::freePort());
        forwards << u"-L"_s << u"127.0.0.1:%1:127.0.0.1:%2"_s.arg(ports.last()).arg(target);
    }
    ssh.start(u"ssh"_s, peer.openSSHOptions(u"-p"_s) + forwards
                            + QStringList{u"-N"_s, u"-o"_s, u"ExitOnForwardFailure=yes"_s, peer.destination()});
    const bool up = QTest::qWaitFor(
        [&] {
            const int fd = connectTo(ports.last());
            ::close(fd);
            return fd >= 0;
        },
        30000);
    return up ? ports : QList<int>();
}

// The longest turn of the main thread's event loop (from waking up to
// being ready to wait again) while `work` runs on a thread of its own. The
// loop waits while it has nothing to do, so it takes no core from the work.
template <typename Work>
double longestMainThreadTurnMs(Work work)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QElapsedTimer turn;
    qint64 longestNs = 0;
    const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        if (!turn.isValid())
            turn.start();
    });
    const auto aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (turn.isValid())
            longestNs = std::max(longestNs, turn.nsecsElapsed());
        turn.invalidate();
    });
    QEventLoop loop;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    QObject::disconnect(awake);
    QObject::disconnect(aboutToBlock);
    return double(longestNs) / 1e6;
}

} // namespace

TEST(TunnelBench, DISABLED_ThroughputAndLatencyAgainstSshL)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const QByteArray payload = randomBytes(benchBytes());
    const int messages = 1000;
    LoopbackTcpServer sink([](int socket) {
        LoopbackTcpServer::readAll(socket);
        ::shutdown(socket, SHUT_WR);
    });
    LoopbackTcpServer source([&payload](int socket) { LoopbackTcpServer::sendAll(socket, payload); });
    LoopbackTcpServer echo(&LoopbackTcpServer::echo);

    // One forward per endpoint, for ours and for ssh -L alike.
    const QList<int> targets{sink.port(), source.port(), echo.port()};
    QList<int> ourPorts;
    std::vector<std::unique_ptr<LocalPortForwardTunnel>> tunnels;
    for (const int target : targets) {
        ourPorts.append(ReservedLoopbackPort::freePort());
        tunnels.push_back(std::make_unique<LocalPortForwardTunnel>(
            peer.host, LocalPortForwardConfiguration{u"127.0.0.1"_s, ourPorts.last(), u"127.0.0.1"_s, target},
            peer.questions.handler(), [](const LocalPortForwardEvent &) {}));
        ASSERT_TRUE(awaitFuture(tunnels.back()->start()).succeeded());
    }
    QProcess ssh;
    const QList<int> theirPorts = startSshL(peer, targets, ssh);
    ASSERT_FALSE(theirPorts.isEmpty());

    const int rounds = benchRounds();
    TunnelComparisons figures;
    for (int round = 0; round < rounds; ++round) {
        TunnelFigures ours;
        TunnelFigures theirs;
        inTurns(
            round, [&] { ours = measureForward(ourPorts[0], ourPorts[1], ourPorts[2], payload, messages); },
            [&] { theirs = measureForward(theirPorts[0], theirPorts[1], theirPorts[2], payload, messages); });
        figures.add(ours, theirs, payload.size());
    }
    ssh.terminate();
    ssh.waitForFinished();

    printBenchTitle("Local port forward, " + std::to_string(payload.size() / (1024 * 1024))
                        + " MB on loopback (ssh -L for OpenSSH)",
                    rounds);
    figures.upload.print("local to remote", "MB/s");
    figures.download.print("remote to local", "MB/s");
    figures.roundTrip.print("round trip of a 64-byte message (mean of 1000)", "us");
}

// The same forward run by the tunnel model with its status card shown, as
// the app runs it: every byte report goes through the main thread.
TEST(TunnelBench, DISABLED_TunnelModelWithItsStatusCardAgainstSshL)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const QByteArray payload = randomBytes(benchBytes());
    LoopbackTcpServer sink([](int socket) {
        LoopbackTcpServer::readAll(socket);
        ::shutdown(socket, SHUT_WR);
    });
    LoopbackTcpServer source([&payload](int socket) { LoopbackTcpServer::sendAll(socket, payload); });
    LoopbackTcpServer echo(&LoopbackTcpServer::echo);
    const QList<int> targets{sink.port(), source.port(), echo.port()};

    LocalTunnelModel model;
    QList<int> ourPorts;
    for (const int target : targets) {
        ourPorts.append(ReservedLoopbackPort::freePort());
        model.start(peer.host, {u"127.0.0.1"_s, ourPorts.last(), u"127.0.0.1"_s, target}, std::nullopt,
                    u"Bench %1"_s.arg(target));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::ranges::all_of(model.tunnels(), [](const LocalTunnelSnapshot &tunnel) {
            return tunnel.state.phase() == LocalTunnelState::Phase::Listening;
        });
    }, 30000));
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.setInitialProperties({{u"tunnels"_s, QVariant::fromValue(&model)},
                                 {u"hostId"_s, UuidText::toString(peer.host.id)}});
    engine.loadData(R"(import QtQuick
import QtQuick.Window
import Ottavel
Window {
    id: root
    required property LocalTunnelModel tunnels
    required property string hostId
    width: 480; height: 900; visible: true
    TunnelStatusList { width: root.width; hostId: root.hostId; model: root.tunnels; profileNames: ({}) }
})");
    ASSERT_EQ(engine.rootObjects().size(), 1);

    QProcess ssh;
    const QList<int> theirPorts = startSshL(peer, targets, ssh);
    ASSERT_FALSE(theirPorts.isEmpty());
    // The window's first frames are drawn before anything is timed.
    QTest::qWait(500);

    const int rounds = benchRounds();
    TunnelComparisons figures;
    BenchSamples longestTurns;
    for (int round = 0; round < rounds; ++round) {
        TunnelFigures ours;
        TunnelFigures theirs;
        inTurns(
            round,
            [&] {
                longestTurns.add(longestMainThreadTurnMs(
                    [&] { ours = measureForward(ourPorts[0], ourPorts[1], ourPorts[2], payload, 1000); }));
            },
            [&] { theirs = measureForward(theirPorts[0], theirPorts[1], theirPorts[2], payload, 1000); });
        figures.add(ours, theirs, payload.size());
    }
    ssh.terminate();
    ssh.waitForFinished();

    printBenchTitle("Local port forward run by the tunnel model with its status card shown, "
                        + std::to_string(payload.size() / (1024 * 1024)) + " MB on loopback (ssh -L for OpenSSH)",
                    rounds);
    figures.upload.print("local to remote", "MB/s");
    figures.download.print("remote to local", "MB/s");
    figures.roundTrip.print("round trip of a 64-byte message (mean of 1000)", "us");
    std::cout << "  longest main-thread turn while forwarding: " << longestTurns.summary("ms") << '\n';
}
