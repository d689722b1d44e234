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

} // namespace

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

    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(screen.model()->load(QFile::encodeName(folder)));
    ASSERT_EQ(screen.files()->rowCount(), entryCount) << screen.model()->errorMessage().toStdString();
    window->grabWindow();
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
