// Not a test: the benchmarks that bench/sftp_listing_bench.sh runs.
// Disabled, so ctest never runs them; they print figures against OpenSSH's
// sftp measured in the same rounds and assert nothing about them.
#include "sftp/SFTPBrowserScreenModel.h"
#include "support/BenchPeer.h"
#include "support/HostileSFTPPeer.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int entryCount = 20000;

// A list over the browser's rows, drawn offscreen at phone size.
const QByteArray listWindow = R"(
import QtQuick
Window {
    width: 400; height: 760; visible: true
    property var files
    ListView {
        anchors.fill: parent
        model: files
        delegate: Text { required property string name; required property string detailText; text: name + " " + detailText }
    }
}
)";

// The browser's rows, connected to a host, drawn in a window at phone size.
struct DrawnBrowser
{
    SFTPBrowserScreenModel screen;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    // False when it could not connect or draw.
    bool open(const Host &host)
    {
        screen.setHost(QVariant::fromValue(host));
        screen.start();
        if (!QTest::qWaitFor([&] { return screen.model() && screen.model()->isConnected()
                                          && !screen.model()->isLoading(); }, 30000))
            return false;
        engine.loadData(listWindow);
        if (engine.rootObjects().size() != 1)
            return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        window->setProperty("files", QVariant::fromValue(screen.files()));
        return true;
    }
};

// A field of a process's status in /proc (self or a pid), in bytes; 0 once
// the process has gone.
qint64 statusBytes(const QByteArray &field, const QString &process = u"self"_s)
{
    QFile status(u"/proc/"_s + process + u"/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Starts a new peak of resident memory from what is resident now.
void resetPeakResident()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct ChildRun
{
    double seconds = 0;
    qint64 peakResidentBytes = 0;
};

// Runs a program to its end, its output thrown away, with its time and peak
// resident memory. The peak is read from /proc while it runs: the one that
// wait4 reports counts this process's memory, which the child shared until
// it started the program.
ChildRun runMeasured(const QStringList &command)
{
    QList<QByteArray> arguments;
    for (const QString &argument : command)
        arguments.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << command.join(u' ').toStdString();
    int status = 0;
    qint64 peak = 0;
    const QString process = QString::number(child);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        peak = std::max(peak, statusBytes("VmHWM", process));
        QThread::msleep(5);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command.join(u' ').toStdString();
    return {seconds(timer), peak};
}

// OpenSSH's sftp running one batch against the peer.
ChildRun runSftpBatch(const HostileSFTPPeer &peer, const QByteArray &commands)
{
    const QString batch = peer.files.filePath(u"batch"_s);
    QFile file(batch);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(commands);
    file.close();
    return runMeasured(QStringList{u"sftp"_s} + peer.openSSHOptions(u"-P"_s)
                       + QStringList{u"-b"_s, batch, peer.destination()});
}

// Milliseconds of the longest turn of the main thread while the file in
// `row` downloads; the downloaded copy is removed after.
double longestTurnDuringDownload(SFTPBrowserScreenModel &screen, int row)
{
    qint64 longestMs = 0;
    QElapsedTimer turn;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestMs = std::max(longestMs, turn.restart()); });
    EXPECT_TRUE(screen.queueDownload(row));
    turn.start();
    ticker.start();
    const auto &queue = *screen.model()->transferQueue();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !queue.items().isEmpty() && queue.items().constLast().state.isFinished(); },
                                600000));
    ticker.stop();
    if (!queue.items().isEmpty())
        QFile::remove(queue.items().constLast().localPath.value_or(QString()));
    return double(longestMs);
}

} // namespace

TEST(SFTPListingBench, DISABLED_MillionNamesFromAServerAgainstOpenSSHSftp)
{
    HostileSFTPPeer peer(BenchSshd::Account::Bench);
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    constexpr int names = 1000000;
    DrawnBrowser browser;
    ASSERT_TRUE(browser.open(peer.host));
    SFTPBrowserScreenModel &screen = browser.screen;

    const int rounds = benchRounds(3);
    BenchComparison time;
    BenchComparison bytesPerName;
    for (int round = 0; round < rounds; ++round) {
        // The last round's listing goes first, so that it is not counted.
        QCoro::waitFor(screen.model()->load("/"));
        resetPeakResident();
        const qint64 before = statusBytes("VmRSS");
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(screen.model()->load("/million"));
        ASSERT_EQ(screen.files()->rowCount(), names) << screen.model()->errorMessage().toStdString();
        browser.window->grabWindow();
        const double ourSeconds = seconds(timer);
        const double ourBytesPerName = double(statusBytes("VmHWM") - before) / names;

        const ChildRun connection = runSftpBatch(peer, "pwd\n");
        const ChildRun listing = runSftpBatch(peer, "ls -1 /million\n");
        time.add(ourSeconds, listing.seconds - connection.seconds);
        bytesPerName.add(ourBytesPerName, double(listing.peakResidentBytes - connection.peakResidentBytes) / names);
    }
    printBenchTitle("Listing 1,000,000 names to a drawn frame (OpenSSH: sftp -b ls -1, its connection subtracted)",
                    rounds);
    time.print("time", "s");
    bytesPerName.print("peak memory per name", "bytes");
    QCoro::waitFor(screen.model()->disconnect());
}

TEST(SFTPListingBench, DISABLED_ListingOfTwentyThousandEntriesAndTheMainThreadDuringADownload)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const QString folder = peer.files.filePath(u"many"_s);
    QDir().mkpath(folder);
    for (int index = 0; index < entryCount; ++index) {
        QFile file(folder + u"/entry-"_s + QString::number(index));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    DrawnBrowser browser;
    ASSERT_TRUE(browser.open(peer.host));
    SFTPBrowserScreenModel &screen = browser.screen;

    const int rounds = benchRounds();
    BenchComparison listing;
    BenchSamples connections;
    for (int round = 0; round < rounds; ++round) {
        // From another folder, so that each round lists anew.
        QCoro::waitFor(screen.model()->load(QFile::encodeName(peer.files.path())));
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(screen.model()->load(QFile::encodeName(folder)));
        ASSERT_EQ(screen.files()->rowCount(), entryCount) << screen.model()->errorMessage().toStdString();
        browser.window->grabWindow();
        const double ours = seconds(timer);
        const double connection = peer.timeSftpBatch(u"pwd\n"_s);
        connections.add(connection);
        listing.add(ours, peer.timeSftpBatch(u"ls -l \""_s + folder + u"\"\n"_s) - connection);
    }
    printBenchTitle("Listing " + std::to_string(entryCount) + " entries to a drawn frame (OpenSSH: sftp -b ls -l, its "
                        + connections.summary("s") + " connection subtracted)",
                    rounds);
    listing.print("listing", "s");

    // A large download: how long the main thread is held at a time while
    // progress comes in.
    const QString big = peer.files.filePath(u"big.bin"_s);
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(benchBytes()));
    }
    QCoro::waitFor(screen.model()->load(QFile::encodeName(peer.files.path())));
    int bigRow = -1;
    for (int row = 0; row < screen.files()->rowCount(); ++row) {
        if (screen.files()->entry(row)->name == u"big.bin"_s)
            bigRow = row;
    }
    ASSERT_GE(bigRow, 0);
    BenchSamples longestTurns;
    for (int round = 0; round < rounds; ++round)
        longestTurns.add(longestTurnDuringDownload(screen, bigRow));
    std::cout << "Longest main-thread turn during a " << benchBytes() / (1024 * 1024)
              << " MB download: " << longestTurns.summary("ms") << '\n';
    QCoro::waitFor(screen.model()->disconnect());
}
