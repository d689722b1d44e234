// Not a test: the benchmark that bench/sftp_listing_bench.sh runs. Disabled,
// so ctest never runs it; it prints figures against OpenSSH's sftp and
// asserts nothing about them.
#include "sftp/SFTPBrowserScreenModel.h"
#include "support/BenchPeer.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>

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

    SFTPBrowserScreenModel screen;
    screen.setHost(QVariant::fromValue(peer.host));
    screen.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.model() && screen.model()->isConnected()
                                             && !screen.model()->isLoading(); }, 30000));
    QQmlApplicationEngine engine;
    engine.loadData(listWindow);
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    window->setProperty("files", QVariant::fromValue(screen.files()));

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
        window->grabWindow();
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
