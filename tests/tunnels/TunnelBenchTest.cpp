// Not tests: the tunnel benchmarks that bench/tunnel_bench.sh runs. They are
// disabled, so ctest never runs them; they print rates and ratios against
// OpenSSH's `ssh -L` measured against the same sshd in the same rounds, and
// assert none.
#include "common/UuidText.h"
#include "ssh/LocalPortForwardTunnel.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHClientConnector.h"
#include "support/BenchPeer.h"
#include "support/BenchTraffic.h"
#include "support/FutureOutcome.h"
#include "support/LoopbackTcpServer.h"
#include "support/MainThreadTurns.h"
#include "support/ReservedLoopbackPort.h"
#include "support/SshdSessionsCpu.h"
#include "tunnels/LocalTunnelModel.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

constexpr int messages = 1000;

// One direction's transfer: its seconds, the CPU time of the process that
// carries the forward (all its threads) and that of the sshd sessions.
struct DirectionFigures
{
    double seconds = 0;
    double cpuSeconds = 0;
    CpuTime sshd;
};

struct TunnelFigures
{
    DirectionFigures upload;
    DirectionFigures download;
    double roundTripMicroseconds = 0;
};

// `transfer` timed, with the CPU time that `carrier` and the sessions of
// `sshd` spend while it runs; 0 for all when it failed.
template <typename Transfer>
DirectionFigures timedWithCpu(pid_t carrier, const SshdFixture &sshd, Transfer transfer)
{
    const auto cpuBefore = processCpuSeconds(carrier);
    const SshdSessionsCpu sshdBefore = SshdSessionsCpu::now(sshd.port(), sshd.account().uid());
    const std::optional<double> figure = transfer();
    const CpuTime sshdSpent = SshdSessionsCpu::now(sshd.port(), sshd.account().uid()).since(sshdBefore);
    const auto cpuAfter = processCpuSeconds(carrier);
    EXPECT_TRUE(figure && cpuBefore && cpuAfter) << "a transfer through the forward failed";
    if (!figure || !cpuBefore || !cpuAfter)
        return {};
    return {*figure, *cpuAfter - *cpuBefore, sshdSpent};
}

// Upload into the sink, download from the source, then ping-pong small
// messages with the echo, through forwards to them on `ports` carried by
// the process `carrier` and served by `sshd`.
TunnelFigures measureForward(const BenchTraffic &traffic, const QList<int> &ports, pid_t carrier,
                             const SshdFixture &sshd)
{
    TunnelFigures figures;
    figures.upload = timedWithCpu(carrier, sshd, [&] { return traffic.upload(ports[0]); });
    figures.download = timedWithCpu(carrier, sshd, [&] { return traffic.download(ports[1]); });
    const auto roundTrip = traffic.roundTripMicroseconds(ports[2], messages);
    EXPECT_TRUE(roundTrip) << "the round trips through the forward failed";
    figures.roundTripMicroseconds = roundTrip.value_or(0);
    return figures;
}

// Both directions, their CPU time, sshd's and the round trip, ours against
// ssh -L, round by round.
struct TunnelComparisons
{
    void add(const TunnelFigures &ours, const TunnelFigures &theirs, qsizetype size)
    {
        upload.add(mebibytesPerSecond(size, ours.upload.seconds), mebibytesPerSecond(size, theirs.upload.seconds));
        download.add(mebibytesPerSecond(size, ours.download.seconds),
                     mebibytesPerSecond(size, theirs.download.seconds));
        roundTrip.add(ours.roundTripMicroseconds, theirs.roundTripMicroseconds);
        uploadCpu.add(ours.upload.cpuSeconds, theirs.upload.cpuSeconds);
        downloadCpu.add(ours.download.cpuSeconds, theirs.download.cpuSeconds);
        uploadSshd.add(ours.upload.sshd.totalSeconds(), theirs.upload.sshd.totalSeconds());
        downloadSshd.add(ours.download.sshd.totalSeconds(), theirs.download.sshd.totalSeconds());
        downloadSshdUser.add(ours.download.sshd.userSeconds, theirs.download.sshd.userSeconds);
        downloadSshdKernel.add(ours.download.sshd.kernelSeconds, theirs.download.sshd.kernelSeconds);
    }

    void print() const
    {
        upload.print("local to remote", "MiB/s");
        download.print("remote to local", "MiB/s");
        uploadCpu.print("CPU of the forward, local to remote", "s");
        downloadCpu.print("CPU of the forward, remote to local", "s");
        uploadSshd.print("CPU of the sshd sessions, local to remote", "s");
        downloadSshd.print("CPU of the sshd sessions, remote to local", "s");
        downloadSshdUser.print("  of it in sshd itself", "s");
        downloadSshdKernel.print("  of it in the kernel for sshd", "s");
        roundTrip.print("round trip of a 64-byte message (mean of " + std::to_string(messages) + ")", "us");
    }

    BenchComparison upload;
    BenchComparison download;
    BenchComparison roundTrip;
    BenchComparison uploadCpu;
    BenchComparison downloadCpu;
    BenchComparison uploadSshd;
    BenchComparison downloadSshd;
    BenchComparison downloadSshdUser;
    BenchComparison downloadSshdKernel;
};

// The cipher that our connections agree on with the peer's sshd, which
// ssh -L is then told to use too; empty when it could not connect.
QString negotiatedCipher(BenchPeer &peer)
{
    try {
        const auto clients = SSHClientConnector::connect(peer.host, std::nullopt, peer.questions.handler(),
                                                         std::make_shared<SSHCancellation>());
        return QString::fromLatin1(ssh_get_cipher_in(clients.client->session()));
    } catch (...) {
        return {};
    }
}

// `ssh -L` for each target on free local ports with `cipher`, started and
// probed through the last one; the local ports, or none when it did not
// come up.
QList<int> startSshL(const BenchPeer &peer, const QList<int> &targets, const QString &cipher, QProcess &ssh)
{
    QList<int> ports;
    QStringList forwards;
    for (const int target : targets) {
        ports.append(ReservedLoopbackPort::freePort());
        forwards << u"-L"_s << u"127.0.0.1:%1:127.0.0.1:%2"_s.arg(ports.last()).arg(target);
    }
    ssh.start(u"ssh"_s, peer.openSSHOptions(u"-p"_s) + forwards
                            + QStringList{u"-c"_s, cipher, u"-N"_s, u"-o"_s, u"ExitOnForwardFailure=yes"_s,
                                          peer.destination()});
    const bool up = QTest::qWaitFor(
        [&] {
            const int fd = LoopbackTcpServer::connectTo(ports.last());
            ::close(fd);
            return fd >= 0;
        },
        30000);
    return up ? ports : QList<int>();
}

// The peer, the traffic server and the cipher, or a failure message.
struct TunnelBenchSetup
{
    TunnelBenchSetup()
        : traffic(benchBytes())
    {
    }

    std::optional<std::string> start()
    {
        if (!peer.start())
            return peer.errorString().toStdString();
        if (!traffic.start())
            return "the traffic server did not start";
        cipher = negotiatedCipher(peer);
        if (cipher.isEmpty())
            return "no connection to learn the cipher from";
        return std::nullopt;
    }

    std::string title(const std::string &what) const
    {
        return what + ", " + std::to_string(traffic.bytes() / (1024 * 1024))
            + " MiB on loopback, both on " + cipher.toStdString()
            + " (ssh -L for OpenSSH; the traffic moved by processes of its own, 1 MiB per read and write)";
    }

    // Rounds through our forwards on `ourPorts` against ssh -L to the same
    // targets. `aroundOurs` runs the measuring of ours that it is given (on
    // its own or while it watches the main thread); none when ssh -L did
    // not come up.
    std::optional<TunnelComparisons> compareWithSshL(const QList<int> &ourPorts,
                                                     const std::function<void(const std::function<void()> &)> &aroundOurs)
    {
        QProcess ssh;
        const QList<int> theirPorts = startSshL(peer, traffic.targets(), cipher, ssh);
        if (theirPorts.isEmpty())
            return std::nullopt;
        // The first frames of a window shown are drawn before anything is timed.
        QTest::qWait(500);
        TunnelComparisons figures;
        for (int round = 0; round < benchRounds(); ++round) {
            TunnelFigures ours;
            TunnelFigures theirs;
            inTurns(
                round,
                [&] { aroundOurs([&] { ours = measureForward(traffic, ourPorts, ::getpid(), peer.sshd); }); },
                [&] { theirs = measureForward(traffic, theirPorts, pid_t(ssh.processId()), peer.sshd); });
            figures.add(ours, theirs, traffic.bytes());
        }
        ssh.terminate();
        ssh.waitForFinished();
        return figures;
    }

    BenchPeer peer;
    BenchTraffic traffic;
    QString cipher;
};

} // namespace

TEST(TunnelBench, DISABLED_ThroughputAndLatencyAgainstSshL)
{
    TunnelBenchSetup setup;
    const auto failure = setup.start();
    ASSERT_FALSE(failure) << *failure;

    // One forward per target, for ours and for ssh -L alike.
    QList<int> ourPorts;
    std::vector<std::unique_ptr<LocalPortForwardTunnel>> tunnels;
    for (const int target : setup.traffic.targets()) {
        ourPorts.append(ReservedLoopbackPort::freePort());
        tunnels.push_back(std::make_unique<LocalPortForwardTunnel>(
            setup.peer.host, LocalPortForwardConfiguration{u"127.0.0.1"_s, ourPorts.last(), u"127.0.0.1"_s, target},
            setup.peer.questions.handler(), [](const LocalPortForwardEvent &) {}));
        ASSERT_TRUE(awaitFuture(tunnels.back()->start()).succeeded());
    }
    const auto figures = setup.compareWithSshL(ourPorts, [](const std::function<void()> &measure) { measure(); });
    ASSERT_TRUE(figures) << "ssh -L did not come up";
    printBenchTitle(setup.title("Local port forward"), benchRounds());
    figures->print();
}

// The same forward run by the tunnel model with its status card shown, as
// the app runs it: every byte report goes through the main thread.
TEST(TunnelBench, DISABLED_TunnelModelWithItsStatusCardAgainstSshL)
{
    TunnelBenchSetup setup;
    const auto failure = setup.start();
    ASSERT_FALSE(failure) << *failure;
    LocalTunnelModel model;
    QList<int> ourPorts;
    for (const int target : setup.traffic.targets()) {
        ourPorts.append(ReservedLoopbackPort::freePort());
        model.start(setup.peer.host, {u"127.0.0.1"_s, ourPorts.last(), u"127.0.0.1"_s, target}, std::nullopt,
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
                                 {u"hostId"_s, UuidText::toString(setup.peer.host.id)}});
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

    BenchSamples longestTurns;
    BenchSamples longestTurnsCpu;
    const auto figures = setup.compareWithSshL(ourPorts, [&](const std::function<void()> &measure) {
        MainThreadTurns turns;
        MainThreadTurns::runBeside(measure);
        longestTurns.add(turns.longestMs());
        longestTurnsCpu.add(turns.cpuOfLongestMs());
    });
    ASSERT_TRUE(figures) << "ssh -L did not come up";
    printBenchTitle(setup.title("Local port forward run by the tunnel model with its status card shown"),
                    benchRounds());
    figures->print();
    std::cout << "  longest main-thread turn while forwarding (from the event loop waking to its next wait, as "
                 "the event dispatcher reports it): "
              << longestTurns.summary("ms")
              << " (the main thread's CPU time in it " << longestTurnsCpu.summary("ms") << ")\n";
}
