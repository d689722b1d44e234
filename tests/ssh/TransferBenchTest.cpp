// Not tests: the SFTP and tunnel benchmarks that bench/sftp_bench.sh and
// bench/tunnel_bench.sh run. They are disabled, so ctest never runs them;
// they print rates and ratios against OpenSSH's own clients measured against
// the same sshd in the same run, and assert none.
#include "model/UuidText.h"
#include "ssh/LocalPortForwardTunnel.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPRemoteFile.h"
#include "support/BenchPeer.h"
#include "support/BenchSamples.h"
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
#include <QTemporaryDir>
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
                            + QStringList{u"-N"_s, u"-o"_s, u"ExitOnForwardFailure=yes"_s, u"root@127.0.0.1"_s});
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
constexpr int relayDelayMs = 25;
// Set-up samples whose median is subtracted from OpenSSH's times.
constexpr int setUpSamples = 5;

struct SftpFigures
{
    double ourDownload = 0;
    double ourUpload = 0;
    double theirDownload = 0;
    double theirUpload = 0;
};

// Downloads `remote` and uploads `local` with our connection to `host` and
// with OpenSSH's sftp to `port`, both through the same path. Every timer
// stops once the remote file is closed (our futures finish after the close;
// sftp's batch ends after it). OpenSSH's connection set-up is taken out.
SftpFigures measureSftp(BenchPeer &peer, const Host &host, int port, const QString &remote,
                        const QString &local, const QTemporaryDir &dir, const QString &tag)
{
    SftpFigures figures;
    SFTPConnection connection(host, std::nullopt, peer.questions.handler());
    EXPECT_TRUE(awaitFuture(connection.connect()).succeeded());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(awaitFuture(connection.downloadFile(QFile::encodeName(remote),
                                                    QUrl::fromLocalFile(dir.filePath(tag + u"-ours.bin"_s)),
                                                    quint64(QFileInfo(remote).size()), [](double, quint64) {}),
                            600000)
                    .succeeded());
    figures.ourDownload = seconds(timer);
    timer.start();
    EXPECT_TRUE(awaitFuture(connection.uploadFile(local, QFile::encodeName(dir.filePath(tag + u"-ours-up.bin"_s)),
                                                  false, [](double) {}),
                            600000)
                    .succeeded());
    figures.ourUpload = seconds(timer);

    std::vector<double> setUps;
    for (int i = 0; i < setUpSamples; ++i)
        setUps.push_back(peer.timeSftpBatch(u"pwd\n"_s, dir, port));
    std::ranges::sort(setUps);
    const double setUp = setUps[setUps.size() / 2];
    figures.theirDownload =
        peer.timeSftpBatch(u"get "_s + remote + u' ' + dir.filePath(tag + u"-theirs.bin"_s) + u'\n', dir, port) - setUp;
    figures.theirUpload =
        peer.timeSftpBatch(u"put "_s + local + u' ' + dir.filePath(tag + u"-theirs-up.bin"_s) + u'\n', dir, port)
        - setUp;
    return figures;
}

void printSftp(const SftpFigures &figures, qsizetype size)
{
    printRow("download", megabytesPerSecond(size, figures.ourDownload), megabytesPerSecond(size, figures.theirDownload),
             "MB/s");
    printRow("upload  ", megabytesPerSecond(size, figures.ourUpload), megabytesPerSecond(size, figures.theirUpload),
             "MB/s");
}

// The delay relay the script names (OTTAVEL_DELAYPROXY), listening on a free
// port once it accepts connections; not running when there is none.
bool startDelayProxy(QProcess &proxy, int listenPort, int targetPort)
{
    const QString script = qEnvironmentVariable("OTTAVEL_DELAYPROXY");
    if (script.isEmpty() || !QFileInfo::exists(script))
        return false;
    proxy.start(u"python3"_s, {script, QString::number(listenPort), QString::number(targetPort),
                               QString::number(relayDelayMs)});
    return QTest::qWaitFor(
        [&] {
            const int fd = connectTo(listenPort);
            ::close(fd);
            return fd >= 0;
        },
        10000);
}

QString writeBenchFile(const QTemporaryDir &dir, const QString &name, qsizetype size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    const QByteArray data = randomBytes(size);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    return path;
}

void benchSftpAgainst(BenchPeer &peer)
{
    ASSERT_TRUE(peer.start()) << peer.sshd.errorString().toStdString();
    QTemporaryDir dir;
    const qsizetype size = benchBytes();
    // The same file serves as the remote file to get and the local file to
    // put: the server is on this machine.
    const QString file = writeBenchFile(dir, u"loopback.bin"_s, size);
    std::cout << size / (1024 * 1024) << " MB on loopback\n";
    printSftp(measureSftp(peer, peer.host, peer.sshd.port(), file, file, dir, u"loopback"_s), size);

    const int relayPort = ReservedLoopbackPort::freePort();
    QProcess proxy;
    if (!startDelayProxy(proxy, relayPort, peer.sshd.port())) {
        std::cout << "no delay relay (set OTTAVEL_DELAYPROXY to delayproxy.py): the 50 ms runs are left out\n";
        return;
    }
    const qsizetype relayedSize = 32 * 1024 * 1024;
    const QString relayedFile = writeBenchFile(dir, u"relayed.bin"_s, relayedSize);
    Host relayed = peer.host;
    relayed.port = relayPort;
    std::cout << relayedSize / (1024 * 1024) << " MB through a relay of " << relayDelayMs
              << " ms each way (50 ms round trip)\n";
    printSftp(measureSftp(peer, relayed, relayPort, relayedFile, relayedFile, dir, u"relayed"_s), relayedSize);
    proxy.terminate();
    proxy.waitForFinished();
}

} // namespace

TEST(SFTPBench, DISABLED_DownloadAndUploadAgainstOpenSSHSftp)
{
    std::cout << "SFTP transfers, this connection with " << SFTPRemoteFile::requestsInFlight
              << " requests of 64 KiB in flight; OpenSSH sftp through the same path, its connection set-up "
                 "(median of "
              << setUpSamples << ") subtracted; MB/s (higher is better)\n";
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
    ASSERT_TRUE(peer.start()) << peer.sshd.errorString().toStdString();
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

    const TunnelFigures ours = measureForward(ourPorts[0], ourPorts[1], ourPorts[2], payload, messages);
    const TunnelFigures theirs = measureForward(theirPorts[0], theirPorts[1], theirPorts[2], payload, messages);
    ssh.terminate();
    ssh.waitForFinished();

    const qsizetype size = payload.size();
    std::cout << "Local port forward, " << size / (1024 * 1024) << " MB on loopback (ssh -L for OpenSSH)\n";
    printRow("local to remote", megabytesPerSecond(size, ours.uploadSeconds),
             megabytesPerSecond(size, theirs.uploadSeconds), "MB/s");
    printRow("remote to local", megabytesPerSecond(size, ours.downloadSeconds),
             megabytesPerSecond(size, theirs.downloadSeconds), "MB/s");
    printRow("round trip of a 64-byte message (mean of 1000)", ours.roundTripMicroseconds,
             theirs.roundTripMicroseconds, "us");
}

// The same forward run by the tunnel model with its status card shown, as
// the app runs it: every byte report goes through the main thread.
TEST(TunnelBench, DISABLED_TunnelModelWithItsStatusCardAgainstSshL)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.sshd.errorString().toStdString();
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

    BenchSamples upload;
    BenchSamples download;
    BenchSamples longestTurn;
    for (int sample = 0; sample < benchSampleCount(); ++sample) {
        TunnelFigures ours;
        longestTurn.add(longestMainThreadTurnMs(
            [&] { ours = measureForward(ourPorts[0], ourPorts[1], ourPorts[2], payload, 1000); }));
        const TunnelFigures theirs = measureForward(theirPorts[0], theirPorts[1], theirPorts[2], payload, 1000);
        // Rates: the ratio of the times, the other way round.
        upload.add(theirs.uploadSeconds / ours.uploadSeconds);
        download.add(theirs.downloadSeconds / ours.downloadSeconds);
    }
    ssh.terminate();
    ssh.waitForFinished();

    std::cout << "Local port forward run by the tunnel model with its status card shown, "
              << payload.size() / (1024 * 1024) << " MB on loopback against ssh -L, " << benchSampleCount()
              << " samples (rate ratio Ottavel / OpenSSH, higher is better)\n"
              << "  local to remote: " << upload << "\n"
              << "  remote to local: " << download << "\n"
              << "  longest main-thread turn while forwarding, ms: " << longestTurn << "\n";
}
