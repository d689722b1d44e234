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
    ASSERT_TRUE(peer.start()) << peer.sshd.errorString().toStdString();
    QTemporaryDir dir;
    const qsizetype size = benchBytes();
    const QString local = dir.filePath(u"local.bin"_s);
    ASSERT_TRUE(writeRandomFile(local, size));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"up"_s));

    SFTPBrowserModel model(peer.host, std::nullopt);
    QCoro::waitFor(model.connect(QFile::encodeName(dir.filePath(u"up"_s))));
    ASSERT_TRUE(model.isConnected()) << model.errorMessage().toStdString();

    const qint64 baseline = residentBytes();
    qint64 peak = baseline;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(model.enqueueUploadFile(local));
    ASSERT_TRUE(runLastItem(model, [&] { peak = std::max(peak, residentBytes()); }));
    const double ourUpload = seconds(timer);

    QCoro::waitFor(model.load(QFile::encodeName(dir.filePath(u"up"_s))));
    ASSERT_FALSE(model.entries().isEmpty());
    timer.start();
    ASSERT_TRUE(model.enqueueDownload(model.entries().at(0)));
    ASSERT_TRUE(runLastItem(model));
    const double ourDownload = seconds(timer);
    QCoro::waitFor(model.disconnect());

    const double setUp = peer.timeSftpBatch(u"pwd\n"_s, dir);
    const double theirUpload =
        peer.timeSftpBatch(u"put "_s + local + u' ' + dir.filePath(u"theirs-up.bin"_s) + u'\n', dir) - setUp;
    const double theirDownload =
        peer.timeSftpBatch(u"get "_s + local + u' ' + dir.filePath(u"theirs.bin"_s) + u'\n', dir) - setUp;

    std::cout << "SFTP browser queue, " << size / (1024 * 1024) << " MB on loopback, MB/s (higher is better)\n";
    printRow("upload  ", megabytesPerSecond(size, ourUpload), megabytesPerSecond(size, theirUpload), "MB/s");
    printRow("download", megabytesPerSecond(size, ourDownload), megabytesPerSecond(size, theirDownload), "MB/s");
    std::cout << "  memory added during the upload: " << double(peak - baseline) / (1024.0 * 1024.0)
              << " MB, fraction of the file " << double(peak - baseline) / double(size) << '\n';
}
