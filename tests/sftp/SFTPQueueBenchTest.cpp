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

} // namespace

TEST(SFTPQueueBench, DISABLED_UploadAndDownloadThroughTheQueueAgainstOpenSSHSftp)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const qsizetype size = benchBytes();
    const QString local = peer.randomFile(u"local.bin"_s, size);
    ASSERT_FALSE(local.isEmpty());
    const QString up = peer.accountFolder(u"up"_s);
    ASSERT_FALSE(up.isEmpty());

    SFTPBrowserModel model(peer.host, std::nullopt);
    QCoro::waitFor(model.connect(QFile::encodeName(up)));
    ASSERT_TRUE(model.isConnected()) << model.errorMessage().toStdString();

    const int rounds = benchRounds();
    BenchComparison upload;
    BenchComparison download;
    BenchSamples uploadMemory;
    for (int round = 0; round < rounds; ++round) {
        const qint64 baseline = residentBytes();
        qint64 peak = baseline;
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(model.enqueueUploadFile(local));
        ASSERT_TRUE(runLastItem(model, [&] { peak = std::max(peak, residentBytes()); }));
        const double ourUpload = seconds(timer);
        uploadMemory.add(double(peak - baseline) / (1024.0 * 1024.0));

        QCoro::waitFor(model.load(QFile::encodeName(up)));
        ASSERT_EQ(model.entries().size(), 1);
        timer.start();
        ASSERT_TRUE(model.enqueueDownload(model.entries().at(0)));
        ASSERT_TRUE(runLastItem(model));
        const double ourDownload = seconds(timer);
        QFile::remove(model.transferQueue()->items().constLast().localPath.value_or(QString()));
        QFile::remove(QDir(up).filePath(u"local.bin"_s));

        const QString theirCopy = peer.files.filePath(u"theirs.bin"_s);
        const double setUp = peer.timeSftpBatch(u"pwd\n"_s);
        const double theirUpload = peer.timeSftpBatch(u"put "_s + local + u' ' + theirCopy + u'\n') - setUp;
        QFile::remove(theirCopy);
        const double theirDownload = peer.timeSftpBatch(u"get "_s + local + u' ' + theirCopy + u'\n') - setUp;
        QFile::remove(theirCopy);
        upload.add(megabytesPerSecond(size, ourUpload), megabytesPerSecond(size, theirUpload));
        download.add(megabytesPerSecond(size, ourDownload), megabytesPerSecond(size, theirDownload));
    }
    QCoro::waitFor(model.disconnect());

    printBenchTitle("SFTP browser queue, " + std::to_string(size / (1024 * 1024))
                        + " MB on loopback, MB/s (higher is better)",
                    rounds);
    upload.print("upload  ", "MB/s");
    download.print("download", "MB/s");
    std::cout << "  memory added during the upload: " << uploadMemory.summary("MB") << ", the file "
              << size / (1024 * 1024) << " MB\n";
}
