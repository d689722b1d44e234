// Not a test: the benchmarks that bench/sftp_listing_bench.sh runs.
// Disabled, so ctest never runs them; they print figures against OpenSSH's
// sftp and assert nothing about them.
#include "sftp/SFTPBrowserScreenModel.h"
#include "support/BenchPeer.h"
#include "support/HostileSFTPPeer.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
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
constexpr int millionSamples = 3;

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

// One figure of several samples: the median with the least and the most.
struct Spread
{
    double median = 0;
    double least = 0;
    double most = 0;
};

Spread spreadOf(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.isEmpty() ? Spread{} : Spread{samples[samples.size() / 2], samples.first(), samples.last()};
}

void printSpreadRow(const char *what, const Spread &ours, const Spread &reference, const char *unit)
{
    std::cout << "  " << what << ": Ottavel " << ours.median << ' ' << unit << " (" << ours.least << " to "
              << ours.most << "), OpenSSH " << reference.median << ' ' << unit << " (" << reference.least << " to "
              << reference.most << "), ratio Ottavel / OpenSSH "
              << (reference.median > 0 ? ours.median / reference.median : 0) << '\n';
}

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
ChildRun runSftpBatch(const HostileSFTPPeer &peer, const QTemporaryDir &dir, const QByteArray &commands)
{
    const QString batch = dir.filePath(u"batch"_s);
    QFile file(batch);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(commands);
    file.close();
    return runMeasured(QStringList{u"sftp"_s} + peer.openSSHOptions(u"-P"_s)
                       + QStringList{u"-b"_s, batch, u"root@127.0.0.1"_s});
}

} // namespace

TEST(SFTPListingBench, DISABLED_MillionNamesFromAServerAgainstOpenSSHSftp)
{
    HostileSFTPPeer peer;
    ASSERT_TRUE(peer.start()) << peer.sshd.errorString().toStdString();
    constexpr int names = 1000000;
    DrawnBrowser browser;
    ASSERT_TRUE(browser.open(peer.host));
    SFTPBrowserScreenModel &screen = browser.screen;

    QList<double> ourSeconds, ourBytesPerName, theirSeconds, theirBytesPerName;
    QTemporaryDir dir;
    for (int sample = 0; sample < millionSamples; ++sample) {
        // The last sample's listing goes first, so that it is not counted.
        QCoro::waitFor(screen.model()->load("/"));
        resetPeakResident();
        const qint64 before = statusBytes("VmRSS");
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(screen.model()->load("/million"));
        ASSERT_EQ(screen.files()->rowCount(), names) << screen.model()->errorMessage().toStdString();
        browser.window->grabWindow();
        ourSeconds.append(seconds(timer));
        ourBytesPerName.append(double(statusBytes("VmHWM") - before) / names);

        const ChildRun connection = runSftpBatch(peer, dir, "pwd\n");
        const ChildRun listing = runSftpBatch(peer, dir, "ls -1 /million\n");
        theirSeconds.append(listing.seconds - connection.seconds);
        theirBytesPerName.append(double(listing.peakResidentBytes - connection.peakResidentBytes) / names);
    }
    std::cout << "Listing 1,000,000 names to a drawn frame, median of " << millionSamples
              << " samples with their range (OpenSSH: sftp -b ls -1, its connection subtracted)\n";
    printSpreadRow("time", spreadOf(ourSeconds), spreadOf(theirSeconds), "s");
    printSpreadRow("peak memory per name", spreadOf(ourBytesPerName), spreadOf(theirBytesPerName), "bytes");
    QCoro::waitFor(screen.model()->disconnect());
}

TEST(SFTPListingBench, DISABLED_ListingOfTwentyThousandEntriesAndTheMainThreadDuringADownload)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.sshd.errorString().toStdString();
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"many"_s);
    QDir().mkpath(folder);
    for (int index = 0; index < entryCount; ++index) {
        QFile file(folder + u"/entry-"_s + QString::number(index));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    DrawnBrowser browser;
    ASSERT_TRUE(browser.open(peer.host));
    SFTPBrowserScreenModel &screen = browser.screen;

    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(screen.model()->load(QFile::encodeName(folder)));
    ASSERT_EQ(screen.files()->rowCount(), entryCount) << screen.model()->errorMessage().toStdString();
    browser.window->grabWindow();
    const double ours = seconds(timer);
    const double connection = peer.timeSftpBatch(u"pwd\n"_s, dir);
    const double reference = peer.timeSftpBatch(u"ls -l \""_s + folder + u"\"\n"_s, dir) - connection;
    std::cout << "Listing " << entryCount << " entries to a drawn frame (OpenSSH: sftp -b ls -l, its "
              << connection << " s connection subtracted)\n";
    printRow("listing", ours, reference, "s");

    // A large download: how long the main thread is held at a time while
    // progress comes in.
    const QString big = dir.filePath(u"big.bin"_s);
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(benchBytes()));
    }
    QCoro::waitFor(screen.model()->load(QFile::encodeName(dir.path())));
    int bigRow = -1;
    for (int row = 0; row < screen.files()->rowCount(); ++row) {
        if (screen.files()->entry(row)->name == u"big.bin"_s)
            bigRow = row;
    }
    ASSERT_GE(bigRow, 0);
    qint64 longestMs = 0;
    QElapsedTimer turn;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestMs = std::max(longestMs, turn.restart());
    });
    ASSERT_TRUE(screen.queueDownload(bigRow));
    turn.start();
    ticker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto &items = screen.model()->transferQueue()->items();
        return !items.isEmpty() && items.constFirst().state.isFinished();
    }, 600000));
    ticker.stop();
    std::cout << "Longest main-thread turn during a " << benchBytes() / (1024 * 1024) << " MB download: "
              << longestMs << " ms\n";
    QCoro::waitFor(screen.model()->disconnect());
}
