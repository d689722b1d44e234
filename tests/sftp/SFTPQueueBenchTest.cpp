// Not a test: the benchmark that bench/sftp_queue_bench.sh runs. Disabled,
// so ctest never runs it; it prints rates against OpenSSH's sftp and the
// memory an upload adds, and asserts nothing about them.
#include "sftp/SFTPBrowserModel.h"
#include "support/BenchPeer.h"
#include "support/FileDigest.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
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
// reports wait for it); the item as it ended.
TransferItem runLastItem(SFTPBrowserModel &model, const std::function<void()> &whileRunning = {})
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
    return *model.transferQueue()->item(id);
}

// Why the item did not complete: its own failure text, else its state.
std::string unfinished(const TransferItem &item)
{
    const QString failure = item.state.failureMessage();
    return (failure.isEmpty() ? u"it ended "_s + item.state.name() : failure).toStdString();
}

// Why a browser could not queue anything: its own error, else that it is
// not connected.
std::string notQueued(const SFTPBrowserModel &model, const char *what)
{
    const QString error = model.errorMessage();
    return std::string(what) + " could not be queued: "
        + (error.isEmpty() ? std::string(model.isConnected() ? "the queue refused it" : "the browser did not connect")
                           : error.toStdString());
}

// `elapsed`, the seconds until the transfer ended; NaN, and a failure naming
// the side, the step and the round, when there is a reason it does not
// count.
double timedTransfer(double elapsed, const std::optional<std::string> &failure, const std::string &step,
                     int round)
{
    if (!failure)
        return elapsed;
    ADD_FAILURE() << "Ottavel's " << step << " in round " << round + 1 << ": " << *failure;
    return std::numeric_limits<double>::quiet_NaN();
}

// Our whole upload: a new browser connects and lists `folder`, then the
// queue uploads `local` into it as `uploaded`; the seconds from the start to
// the item's end, and the most memory the upload added (MiB) to what was
// resident once connected. The copy on the server is checked against
// `source` before the time counts.
std::pair<double, double> uploadWhole(const BenchPeer &peer, const QString &local, const QString &folder,
                                      const QString &uploaded, const FileDigest &source, int round)
{
    QElapsedTimer timer;
    timer.start();
    SFTPBrowserModel model(peer.host, std::nullopt);
    QCoro::waitFor(model.connect(QFile::encodeName(folder)));
    const qint64 baseline = residentBytes();
    qint64 peak = baseline;
    std::optional<std::string> failure;
    double elapsed = 0;
    if (!model.isConnected() || !model.enqueueUploadFile(local)) {
        failure = notQueued(model, "the upload");
    } else {
        const TransferItem item = runLastItem(model, [&] { peak = std::max(peak, residentBytes()); });
        elapsed = seconds(timer);
        failure = item.state.kind() == TransferState::Kind::Completed ? copyMismatch(uploaded, source)
                                                                       : unfinished(item);
    }
    QCoro::waitFor(model.disconnect());
    return {timedTransfer(elapsed, failure, "upload", round), double(peak - baseline) / (1024.0 * 1024.0)};
}

// Our whole download of the one file in `folder`: connecting and listing
// included, until the item's end. The copy, checked against `source` before
// the time counts, is removed with the browser.
double downloadWhole(const BenchPeer &peer, const QString &folder, const FileDigest &source, int round)
{
    QElapsedTimer timer;
    timer.start();
    SFTPBrowserModel model(peer.host, std::nullopt);
    QCoro::waitFor(model.connect(QFile::encodeName(folder)));
    std::optional<std::string> failure;
    double elapsed = 0;
    if (model.entries().size() != 1) {
        failure = "the folder listed " + std::to_string(model.entries().size()) + " entries, not the one uploaded";
    } else if (!model.isConnected() || !model.enqueueDownload(model.entries().at(0))) {
        failure = notQueued(model, "the download");
    } else {
        const TransferItem item = runLastItem(model);
        elapsed = seconds(timer);
        if (item.state.kind() != TransferState::Kind::Completed)
            failure = unfinished(item);
        else if (!item.completedFileURL)
            failure = "the completed download names no file";
        else
            failure = copyMismatch(item.completedFileURL->toLocalFile(), source);
    }
    QCoro::waitFor(model.disconnect());
    return timedTransfer(elapsed, failure, "download", round);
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

    const FileDigest source = FileDigest::of(local);
    ASSERT_EQ(source.size, size);

    const int rounds = benchRounds();
    BenchComparison upload;
    BenchComparison download;
    BenchSamples uploadMemory;
    for (int round = 0; round < rounds; ++round) {
        // OpenSSH's copy counts once it is checked as ours is.
        const auto theirs = [&](const QString &command) {
            const double elapsed =
                checkedCopyFigure(peer.timeSftpBatch(command + u' ' + local + u' ' + theirCopy + u'\n'), theirCopy,
                                  source, "OpenSSH's sftp " + command.toStdString(), round);
            QFile::remove(theirCopy);
            return elapsed;
        };
        double ourUpload = 0;
        double theirUpload = 0;
        inTurns(
            round,
            [&] {
                double memory = 0;
                std::tie(ourUpload, memory) = uploadWhole(peer, local, up, uploaded, source, round);
                if (std::isnan(ourUpload))
                    uploadMemory.addFailed();
                else
                    uploadMemory.add(memory);
            },
            [&] { theirUpload = theirs(u"put"_s); });
        double ourDownload = 0;
        double theirDownload = 0;
        inTurns(
            round, [&] { ourDownload = downloadWhole(peer, up, source, round); },
            [&] { theirDownload = theirs(u"get"_s); });
        QFile::remove(uploaded);

        upload.add(mebibytesPerSecond(size, ourUpload), mebibytesPerSecond(size, theirUpload));
        download.add(mebibytesPerSecond(size, ourDownload), mebibytesPerSecond(size, theirDownload));
    }

    printBenchTitle("SFTP browser queue, " + std::to_string(size / (1024 * 1024))
                        + " MiB on loopback, each side timed whole (connecting included), MiB/s (higher is better)",
                    rounds);
    upload.print("upload  ", "MiB/s");
    download.print("download", "MiB/s");
    std::cout << "  memory added during the upload: " << uploadMemory.summary("MiB") << ", the file "
              << size / (1024 * 1024) << " MiB\n";
}
