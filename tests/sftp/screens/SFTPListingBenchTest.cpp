// Not a test: the benchmarks that bench/sftp_listing_bench.sh runs.
// Disabled, so ctest never runs them; they print figures against OpenSSH's
// sftp measured in the same rounds and assert nothing about them.
#include "app/OttavIncubationController.h"
#include "sftp/SFTPBrowserScreenModel.h"
#include "support/BenchPeer.h"
#include "support/CollectedWarnings.h"
#include "support/FrameCounter.h"
#include "support/HostileSFTPPeer.h"
#include "support/MainThreadTurns.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int entryCount = 20000;

// A list over the browser's rows, drawn offscreen at phone size, making
// its rows as the browser's list does: as they come into view.
const QByteArray listWindow = R"(
import QtQuick
Window {
    width: 400; height: 760; visible: true
    property var files
    ListView {
        anchors.fill: parent
        cacheBuffer: 0
        model: files
        delegate: Text { required property string name; required property string detailText; text: name + " " + detailText }
    }
}
)";

// The browser's rows, connected to a host, drawn in a window at phone size.
// A warning of the list's (a row it cancelled by a number that is gone),
// up to the window's end, fails the bench.
struct DrawnBrowser
{
    ~DrawnBrowser()
    {
        engine.reset();
        const QStringList faults = warnings.fromQml() + warnings.mentioning({u"DelegateModel"_s});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }

    CollectedWarnings warnings;
    SFTPBrowserScreenModel screen;
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = nullptr;

    // False when it could not connect or draw.
    bool open(const Host &host)
    {
        screen.setHost(QVariant::fromValue(host));
        screen.start();
        if (!QTest::qWaitFor([&] { return screen.model() && screen.model()->isConnected()
                                          && !screen.model()->isLoading(); }, 30000))
            return false;
        engine->loadData(listWindow);
        if (engine->rootObjects().size() != 1)
            return false;
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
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
// it started the program. A program that did not start or failed gives a
// time of NaN and a peak of -1, and a failure naming it.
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
    const ChildRun failed{std::numeric_limits<double>::quiet_NaN(), -1};
    if (spawned != 0) {
        ADD_FAILURE() << command.join(u' ').toStdString() << " did not start: " << std::strerror(spawned);
        return failed;
    }
    int status = 0;
    qint64 peak = 0;
    const QString process = QString::number(child);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        peak = std::max(peak, statusBytes("VmHWM", process));
        QThread::msleep(5);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << command.join(u' ').toStdString() << " failed";
        return failed;
    }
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

// The app's own file browser (the screen with its path bar, rows and
// Transfers banner) on `folder` of a host, in a window at phone size.
const QByteArray browserWindow = R"(
import QtQuick
import QtQuick.Controls.Basic
import Ottavel
ApplicationWindow {
    id: root
    width: 400; height: 760; visible: true
    required property var host
    required property string folder
    SFTPBrowserScreen { anchors.fill: parent; host: root.host; initialPath: root.folder }
}
)";

// How the main thread fared while one download ran in the browser: the
// taps until the frame that shows them, the longest turn of all, and the
// turns while the data moves (from its first progress on).
struct DownloadTurns
{
    double queueTapMs = 0;
    double doneTapMs = 0;
    double longestOfAllMs = 0;
    double longestMs = 0;
    double longestCpuMs = 0;
    double percentile99Ms = 0;
    qsizetype over8Ms = 0;
    double framesPerSecond = 0;
    double mebibytesPerSecond = 0;
};

// Runs `tap` in a turn of the event loop of its own, as a tap would run,
// then calls `shown` with the milliseconds from the tap to the end of the
// first frame drawn once `ready` holds, when the person sees what it did.
void tapUntilDrawn(QQuickWindow &window, const std::function<void()> &tap, const std::function<bool()> &ready,
                   const std::function<void(double)> &shown)
{
    QMetaObject::invokeMethod(
        &window,
        [&window, tap, ready, shown] {
            auto timer = std::make_shared<QElapsedTimer>();
            timer->start();
            tap();
            auto drawn = std::make_shared<QMetaObject::Connection>();
            *drawn = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [drawn, timer, ready, shown] {
                if (!ready())
                    return;
                QObject::disconnect(*drawn);
                shown(double(timer->nsecsElapsed()) / 1e6);
            });
        },
        Qt::QueuedConnection);
}

// Queues the download of `row` as its row's Download does, which opens the
// Transfers sheet; unless `withSheet`, then closes the sheet as its Done
// does. The event loop runs until the download has ended; then the download
// is cleared from the queue, which deletes the copy.
DownloadTurns downloadInBrowser(SFTPBrowserScreenModel &screen, QQuickWindow &window, int row, bool withSheet)
{
    const SFTPTransferQueueModel &queue = *screen.model()->transferQueue();
    const auto finished = [&] { return !queue.items().isEmpty() && queue.items().constLast().state.isFinished(); };
    // What the last download closed is deleted and drawn away before the
    // tap, as it would be long before a person taps again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FrameCounter::drawNext(window));
    DownloadTurns figures;
    bool tapped = false;
    std::optional<MainThreadTurns> moving;
    QEventLoop loop;
    QObject::connect(&screen, &SFTPBrowserScreenModel::queueChanged, &loop, [&] {
        if (tapped && !moving && screen.activeTransferProgress() > 0)
            moving.emplace();
        if (finished())
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    const FrameCounter &frames = FrameCounter::of(window);
    const quint64 framesBefore = frames.swapped();
    MainThreadTurns all;
    QElapsedTimer timer;
    timer.start();
    // The sheet is made over several turns: the tap is shown once its rows are.
    QObject *sheet = window.findChild<QObject *>(u"transferQueueSheet"_s);
    EXPECT_NE(sheet, nullptr);
    const auto sheetMade = [sheet] { return sheet && sheet->property("screen").value<QObject *>() != nullptr; };
    tapUntilDrawn(window, [&] { EXPECT_TRUE(screen.queueDownload(row)); }, sheetMade, [&](double ms) {
        figures.queueTapMs = ms;
        if (withSheet) {
            tapped = true;
            return;
        }
        tapUntilDrawn(window, [&] { screen.setShowingTransferQueue(false); }, [] { return true; }, [&](double doneMs) {
            figures.doneTapMs = doneMs;
            tapped = true;
        });
    });
    loop.exec();
    const double elapsed = seconds(timer);
    const quint64 framesDrawn = frames.swapped() - framesBefore;
    EXPECT_TRUE(finished() && queue.items().constLast().state.kind() == TransferState::Kind::Completed)
        << (queue.items().isEmpty() ? std::string("nothing was queued")
                                    : (queue.items().constLast().state.name() + u' '
                                       + queue.items().constLast().state.failureMessage())
                                          .toStdString());
    EXPECT_TRUE(moving) << "no progress was shown before the download ended";
    figures.longestOfAllMs = all.longestMs();
    if (moving) {
        figures.longestMs = moving->longestMs();
        figures.longestCpuMs = moving->cpuOfLongestMs();
        figures.percentile99Ms = moving->percentileMs(99);
        figures.over8Ms = moving->countLongerThan(8);
    }
    figures.framesPerSecond = double(framesDrawn) / elapsed;
    figures.mebibytesPerSecond = mebibytesPerSecond(benchBytes(), elapsed);
    screen.setShowingTransferQueue(false);
    screen.model()->clearFinishedTransfers();
    return figures;
}

} // namespace

TEST(SFTPListingBench, DISABLED_MillionNamesFromAServerAgainstOpenSSHSftp)
{
    HostileSFTPPeer peer(HostileSFTPPeer::Account::Bench);
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    constexpr int names = 1000000;
    DrawnBrowser browser;
    ASSERT_TRUE(browser.open(peer.host));
    SFTPBrowserScreenModel &screen = browser.screen;

    const int rounds = benchRounds(3);
    BenchComparison time;
    BenchComparison bytesPerName;
    BenchSamples keptBytesPerName;
    for (int round = 0; round < rounds; ++round) {
        double ourSeconds = 0;
        double ourBytesPerName = 0;
        ChildRun connection;
        ChildRun listing;
        inTurns(
            round,
            [&] {
                // The last round's listing goes first, so that it is not
                // counted.
                QCoro::waitFor(screen.model()->load("/"));
                // What the last round freed goes back to the system, so that
                // each round counts the memory it takes as the first one
                // does.
                ::malloc_trim(0);
                resetPeakResident();
                const qint64 before = statusBytes("VmRSS");
                QElapsedTimer timer;
                timer.start();
                QCoro::waitFor(screen.model()->load("/million"));
                ASSERT_EQ(screen.files()->rowCount(), names) << screen.model()->errorMessage().toStdString();
                browser.window->grabWindow();
                ourSeconds = seconds(timer);
                ourBytesPerName = double(statusBytes("VmHWM") - before) / names;
                keptBytesPerName.add(double(statusBytes("VmRSS") - before) / names);
            },
            [&] {
                connection = runSftpBatch(peer, "pwd\n");
                listing = runSftpBatch(peer, "ls -1 /million\n");
            });
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        time.add(ourSeconds, listing.seconds - connection.seconds);
        bytesPerName.add(ourBytesPerName, double(listing.peakResidentBytes - connection.peakResidentBytes) / names);
    }
    printBenchTitle("Listing 1,000,000 names to a drawn frame (OpenSSH: sftp -b ls -1, its connection subtracted)",
                    rounds);
    time.print("time", "s");
    bytesPerName.print("peak memory per name", "bytes");
    std::cout << "  memory per name kept once the rows are drawn: Ottavel " << keptBytesPerName.summary("bytes")
              << '\n';
    QCoro::waitFor(screen.model()->disconnect());
}

TEST(SFTPListingBench, DISABLED_ListingOfTwentyThousandEntries)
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
        double ours = 0;
        double theirs = 0;
        inTurns(
            round,
            [&] {
                // From another folder, so that each round lists anew.
                QCoro::waitFor(screen.model()->load(QFile::encodeName(peer.files.path())));
                QElapsedTimer timer;
                timer.start();
                QCoro::waitFor(screen.model()->load(QFile::encodeName(folder)));
                ASSERT_EQ(screen.files()->rowCount(), entryCount) << screen.model()->errorMessage().toStdString();
                browser.window->grabWindow();
                ours = seconds(timer);
            },
            [&] {
                const double connection = peer.timeSftpBatch(u"pwd\n"_s);
                if (std::isnan(connection))
                    return;
                connections.add(connection);
                theirs = peer.timeSftpBatch(u"ls -l \""_s + folder + u"\"\n"_s) - connection;
            });
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        listing.add(ours, theirs);
    }
    printBenchTitle("Listing " + std::to_string(entryCount) + " entries to a drawn frame (OpenSSH: sftp -b ls -l, its "
                        + connections.summary("s") + " connection subtracted)",
                    rounds);
    listing.print("listing", "s");

    QCoro::waitFor(screen.model()->disconnect());
}

// A large download in the app's own file browser, as a person waits on it:
// first with the Transfers sheet that queueing it opens, then with the sheet
// closed and the Transfers banner at the bottom of the browser.
TEST(SFTPListingBench, DISABLED_MainThreadDuringADownloadInTheFileBrowser)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const QString folder = peer.accountFolder(u"download"_s);
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_FALSE(peer.randomFile(u"download/big.bin"_s, benchBytes()).isEmpty());

    QQmlApplicationEngine engine;
    const OttavIncubationController incubation(engine);
    engine.addImportPath(u"qrc:/"_s);
    engine.setInitialProperties({{u"host"_s, QVariant::fromValue(peer.host)}, {u"folder"_s, folder}});
    engine.loadData(browserWindow);
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    auto *screenItem = window->findChild<QObject *>(u"sftpBrowserScreen"_s);
    ASSERT_NE(screenItem, nullptr);
    auto *screen = screenItem->property("screenModel").value<SFTPBrowserScreenModel *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model() && screen->model()->isConnected()
                                             && !screen->model()->isLoading() && screen->files()->rowCount() == 1; },
                                30000));
    // The window's first frames are drawn before anything is timed. The
    // first download of a run reads the Transfers sheet's QML and draws it
    // for the first time; it is shown apart.
    QTest::qWait(500);
    const DownloadTurns first = downloadInBrowser(*screen, *window, 0, true);

    const int rounds = benchRounds();
    BenchSamples queueTaps, doneTaps, longestOfAll, longest[2], longestCpu[2], percentile99[2], over8[2], frameRates[2], rates[2];
    for (int round = 0; round < rounds; ++round) {
        for (const bool withSheet : {true, false}) {
            const DownloadTurns figures = downloadInBrowser(*screen, *window, 0, withSheet);
            queueTaps.add(figures.queueTapMs);
            if (!withSheet)
                doneTaps.add(figures.doneTapMs);
            longestOfAll.add(figures.longestOfAllMs);
            longest[withSheet].add(figures.longestMs);
            longestCpu[withSheet].add(figures.longestCpuMs);
            percentile99[withSheet].add(figures.percentile99Ms);
            over8[withSheet].add(double(figures.over8Ms));
            frameRates[withSheet].add(figures.framesPerSecond);
            rates[withSheet].add(figures.mebibytesPerSecond);
        }
    }
    printBenchTitle("The main thread during a " + std::to_string(benchBytes() / (1024 * 1024))
                        + " MiB download in the file browser (400 x 760, "
                        + (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                               ? "software" : "hardware")
                        + " scene graph; a turn runs from the event loop waking to its next wait, as the event "
                          "dispatcher reports it)",
                    rounds);
    std::cout << "  the run's first download, which reads the Transfers sheet's QML: Download tap until drawn "
              << benchFigure(first.queueTapMs) << " ms, longest turn " << benchFigure(first.longestOfAllMs)
              << " ms, while the data moves " << benchFigure(first.longestMs) << " ms\n"
              << "  Download tap until drawn (it queues the download and opens the Transfers sheet, which is made "
                 "anew each time it opens): "
              << queueTaps.summary("ms") << "; the sheet's Done until drawn: " << doneTaps.summary("ms")
              << "; the longest turn of all, taps included: " << longestOfAll.summary("ms") << '\n';
    for (const bool withSheet : {true, false}) {
        std::cout << (withSheet ? "  while the data moves, the Transfers sheet open: "
                                : "  while the data moves, the Transfers banner: ")
                  << "longest turn " << longest[withSheet].summary("ms") << " (the main thread's CPU time in it "
                  << longestCpu[withSheet].summary("ms") << "), 99th percentile "
                  << percentile99[withSheet].summary("ms") << ", turns over 8 ms " << over8[withSheet].summary()
                  << ", frames " << frameRates[withSheet].summary("per second") << ", download "
                  << rates[withSheet].summary("MiB/s") << '\n';
    }
    QCoro::waitFor(screen->model()->disconnect());
}
