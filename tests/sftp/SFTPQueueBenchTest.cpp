// Not a test: the benchmark that bench/sftp_queue_bench.sh runs. Disabled,
// so ctest never runs it; it prints rates against OpenSSH's sftp and the
// memory an upload adds, and asserts nothing about them.
#include "sftp/SFTPBrowserModel.h"
#include "support/BenchPeer.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <limits>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Runs the queue's last item to its end in a real event loop (progress
// reports wait for it); false when it did not complete.
bool runLastItem(SFTPBrowserModel &model, const std::function<void()> &whileRunning = {})
{
    const QUuid id = model.transferQueue()->items().constLast().id;
    const auto finished = [&] {
        const auto item = model.transferQueue()->item(id);
        return item && item->state.isFinished();
    };
    QEventLoop loop;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &loop, [&] {
        if (whileRunning)
            whileRunning();
        if (finished())
            loop.quit();
    });
    sampler.start(20);
    if (!finished())
        loop.exec();
    return model.transferQueue()->item(id)->state.kind() == TransferState::Kind::Completed;
}

// The seconds since `timer` started when the transfer `completed`; NaN, and
// a failure saying why, when it did not.
double timedTransfer(const QElapsedTimer &timer, bool completed, const SFTPBrowserModel &model)
{
    if (completed)
        return seconds(timer);
    ADD_FAILURE() << "the queued transfer did not complete: " << model.errorMessage().toStdString();
    return std::numeric_limits<double>::quiet_NaN();
}

// Our whole upload: a new browser connects and lists `folder`, then the
// queue uploads `local` into it; the seconds from the start to the item's
// end, and the most memory the upload added (MiB) to what was resident
// once connected.
std::pair<double, double> uploadWhole(const BenchPeer &peer, const QString &local, const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    SFTPBrowserModel model(peer.host, std::nullopt);
    QCoro::waitFor(model.connect(QFile::encodeName(folder)));
    const qint64 baseline = residentBytes();
    qint64 peak = baseline;
    const bool completed = model.isConnected() && model.enqueueUploadFile(local)
        && runLastItem(model, [&] { peak = std::max(peak, residentBytes()); });
    const double elapsed = timedTransfer(timer, completed, model);
    QCoro::waitFor(model.disconnect());
    return {elapsed, double(peak - baseline) / (1024.0 * 1024.0)};
}

// Our whole download of the one file in `folder`: connecting and listing
// included, until the item's end. The copy is removed with the browser.
double downloadWhole(const BenchPeer &peer, const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    SFTPBrowserModel model(peer.host, std::nullopt);
    QCoro::waitFor(model.connect(QFile::encodeName(folder)));
    EXPECT_EQ(model.entries().size(), 1);
    const bool completed = model.isConnected() && !model.entries().isEmpty()
        && model.enqueueDownload(model.entries().at(0)) && runLastItem(model);
    const double elapsed = timedTransfer(timer, completed, model);
    QCoro::waitFor(model.disconnect());
    return elapsed;
}

} // namespace

// Each side is timed whole, from its start until the file is complete:
// our browser connecting and listing the folder, then its queue moving the
// file; OpenSSH's sftp connecting and running one put or get.
TEST(SFTPQueueBench, DISABLED_UploadAndDownloadThroughTheQueueAgainstOpenSSHSftp)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const qsizetype size = benchBytes();
    const QString local = peer.randomFile(u"local.bin"_s, size);
    ASSERT_FALSE(local.isEmpty());
    const QString up = peer.accountFolder(u"up"_s);
    ASSERT_FALSE(up.isEmpty());
    const QString uploaded = QDir(up).filePath(u"local.bin"_s);
    const QString theirCopy = peer.files.filePath(u"theirs.bin"_s);

    const int rounds = benchRounds();
    BenchComparison upload;
    BenchComparison download;
    BenchSamples uploadMemory;
    for (int round = 0; round < rounds; ++round) {
        const auto theirs = [&](const QString &command) {
            const double elapsed = peer.timeSftpBatch(command + u' ' + local + u' ' + theirCopy + u'\n');
            QFile::remove(theirCopy);
            return elapsed;
        };
        double ourUpload = 0;
        double theirUpload = 0;
        inTurns(
            round,
            [&] {
                double memory = 0;
                std::tie(ourUpload, memory) = uploadWhole(peer, local, up);
                uploadMemory.add(memory);
            },
            [&] { theirUpload = theirs(u"put"_s); });
        double ourDownload = 0;
        double theirDownload = 0;
        inTurns(
            round, [&] { ourDownload = downloadWhole(peer, up); }, [&] { theirDownload = theirs(u"get"_s); });
        QFile::remove(uploaded);

        upload.add(megabytesPerSecond(size, ourUpload), megabytesPerSecond(size, theirUpload));
        download.add(megabytesPerSecond(size, ourDownload), megabytesPerSecond(size, theirDownload));
    }

    printBenchTitle("SFTP browser queue, " + std::to_string(size / (1024 * 1024))
                        + " MB on loopback, each side timed whole (connecting included), MB/s (higher is better)",
                    rounds);
    upload.print("upload  ", "MB/s");
    download.print("download", "MB/s");
    std::cout << "  memory added during the upload: " << uploadMemory.summary("MB") << ", the file "
              << size / (1024 * 1024) << " MB\n";
}
