// Not tests: the SFTP and tunnel benchmarks that bench/sftp_bench.sh and
// bench/tunnel_bench.sh run. They are disabled, so ctest never runs them;
// they print rates and ratios against OpenSSH's own clients measured against
// the same sshd in the same rounds, and assert none.
#include "common/UuidText.h"
#include "ssh/LocalPortForwardTunnel.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPRemoteFile.h"
#include "support/BenchPeer.h"
#include "support/DelayRelay.h"
#include "support/FutureOutcome.h"
#include "support/LoopbackTcpServer.h"
#include "support/ReservedLoopbackPort.h"
#include "tunnels/LocalTunnelModel.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

namespace {

// The round trip of the relayed runs: 25 ms each way.
constexpr std::chrono::milliseconds relayDelay{25};
// Set-up samples whose median is subtracted from OpenSSH's times.
constexpr int setUpSamples = 5;

struct SftpComparisons
{
    BenchComparison download;
    BenchComparison upload;
};

// Downloads `remote` and uploads `local` with our connection to `host` and
// with OpenSSH's sftp to `port`, both through the same path, once each, and
// adds the rates to `figures`. Every timer stops once the remote file is
// closed (our futures finish after the close; sftp's batch ends after it).
// OpenSSH's connection set-up is taken out.
void measureSftp(BenchPeer &peer, const Host &host, int port, const QString &remote, const QString &local,
                 SftpComparisons &figures)
{
    const qsizetype size = QFileInfo(remote).size();
    const QString ourDownload = peer.files.filePath(u"ours.bin"_s);
    const QString ourUpload = peer.files.filePath(u"ours-up.bin"_s);
    const QString theirDownload = peer.files.filePath(u"theirs.bin"_s);
    const QString theirUpload = peer.files.filePath(u"theirs-up.bin"_s);
    SFTPConnection connection(host, std::nullopt, peer.questions.handler());
    EXPECT_TRUE(awaitFuture(connection.connect()).succeeded());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(awaitFuture(connection.downloadFile(QFile::encodeName(remote), QUrl::fromLocalFile(ourDownload),
                                                    quint64(size), [](double, quint64) {}),
                            600000)
                    .succeeded());
    const double oursDown = seconds(timer);
    timer.start();
    EXPECT_TRUE(awaitFuture(connection.uploadFile(local, QFile::encodeName(ourUpload), false, [](double) {}), 600000)
                    .succeeded());
    const double oursUp = seconds(timer);

    BenchSamples setUps;
    for (int i = 0; i < setUpSamples; ++i)
        setUps.add(peer.timeSftpBatch(u"pwd\n"_s, port));
    const double setUp = setUps.median();
    const double theirsDown = peer.timeSftpBatch(u"get "_s + remote + u' ' + theirDownload + u'\n', port) - setUp;
    const double theirsUp = peer.timeSftpBatch(u"put "_s + local + u' ' + theirUpload + u'\n', port) - setUp;
    figures.download.add(megabytesPerSecond(size, oursDown), megabytesPerSecond(size, theirsDown));
    figures.upload.add(megabytesPerSecond(size, oursUp), megabytesPerSecond(size, theirsUp));
    for (const QString &copy : {ourDownload, ourUpload, theirDownload, theirUpload})
        QFile::remove(copy);
}

// Rounds of measureSftp, printed under `title`.
void compareSftp(BenchPeer &peer, const Host &host, int port, const QString &file, const std::string &title)
{
    const int rounds = benchRounds();
    SftpComparisons figures;
    for (int round = 0; round < rounds; ++round)
        measureSftp(peer, host, port, file, file, figures);
    printBenchTitle(title, rounds);
    figures.download.print("download", "MB/s");
    figures.upload.print("upload  ", "MB/s");
}

void benchSftpAgainst(BenchPeer &peer)
{
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const qsizetype size = benchBytes();
    // The same file serves as the remote file to get and the local file to
    // put: the server is on this machine.
    const QString file = peer.randomFile(u"loopback.bin"_s, size);
    ASSERT_FALSE(file.isEmpty());
    compareSftp(peer, peer.host, peer.sshd.port(), file, std::to_string(size / (1024 * 1024)) + " MB on loopback");
    QFile::remove(file);

    DelayRelay relay(peer.sshd.port(), relayDelay);
    ASSERT_NE(relay.port(), 0) << "the delay relay could not listen";
    Host relayed = peer.host;
    relayed.port = relay.port();
    // A short file ends while OpenSSH's sftp still widens its window of
    // requests; a long one shows both in their steady state.
    for (const auto &[megabytes, stage] : {std::pair{32, "short: a transfer's start weighs"},
                                           std::pair{128, "long: steady state"}}) {
        const qsizetype relayedSize = qsizetype(megabytes) * 1024 * 1024;
        const QString relayedFile = peer.randomFile(u"relayed.bin"_s, relayedSize);
        ASSERT_FALSE(relayedFile.isEmpty());
        compareSftp(peer, relayed, relay.port(), relayedFile,
                    std::to_string(megabytes) + " MB through a relay of " + std::to_string(relayDelay.count())
                        + " ms each way (50 ms round trip; " + stage + ")");
        QFile::remove(relayedFile);
    }
}

} // namespace

TEST(SFTPBench, DISABLED_DownloadAndUploadAgainstOpenSSHSftp)
{
    std::cout << "SFTP transfers, this connection with " << SFTPRemoteFile::requestsInFlight
              << " requests of 64 KiB in flight; OpenSSH sftp through the same path, its connection set-up "
                 "(median of "
              << setUpSamples << " each round) subtracted; MB/s (higher is better)\n";
    {
        BenchPeer peer;
        benchSftpAgainst(peer);
    }
    // Where the server allows one channel, the transfers share the one that
    // listings use; OpenSSH's sftp always uses one.
    std::cout << "A server that allows one channel per connection (MaxSessions 1)\n";
    BenchPeer oneChannel({u"MaxSessions 1"_s});
    benchSftpAgainst(oneChannel);
}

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
