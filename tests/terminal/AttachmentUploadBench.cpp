// Not a test: the attachment upload benchmark that
// bench/attachment_upload_bench.sh runs. Disabled, so ctest never runs it;
// it prints the rate against OpenSSH's `sftp put` to the same sshd in the
// same rounds, and the process's peak resident memory next to the file's
// size, and asserts nothing about either.
#include "terminal/TerminalScreenModel.h"
#include "support/BenchPeer.h"
#include "support/FileDigest.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Seconds for one upload of `local` as an attachment named `name` into the
// folder the screen is in; NaN, and a failure saying why, when it failed.
double timeAttachmentUpload(TerminalScreenModel &screen, const QString &local, const QString &name)
{
    QElapsedTimer timer;
    timer.start();
    // A plain event loop, as in the app: each progress report is a turn of
    // the main thread that the transfer waits for, and QTest's polling wait
    // sleeps between turns.
    QEventLoop loop;
    QObject::connect(&screen, &TerminalScreenModel::changed, &loop, [&] {
        if (!screen.isUploadingAttachment())
            loop.quit();
    });
    screen.startAttachmentUpload({*TerminalAttachment::localFile(local, name)});
    loop.exec();
    const double elapsed = seconds(timer);
    if (screen.attachmentAlertTitle() == u"Attachment Uploaded"_s)
        return elapsed;
    ADD_FAILURE() << screen.attachmentAlertTitle().toStdString() << ": "
                  << screen.attachmentAlertMessage().toStdString();
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

TEST(AttachmentUploadBench, DISABLED_UploadAgainstOpenSSHSftpPut)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const qsizetype size = benchBytes();
    const QString local = peer.randomFile(u"local.bin"_s, size);
    ASSERT_FALSE(local.isEmpty());
    const FileDigest source = FileDigest::of(local);
    const QString ourCopy = peer.files.filePath(u"ours.bin"_s);
    const QString theirCopy = peer.files.filePath(u"theirs.bin"_s);

    TerminalScreenModel screen;
    screen.setSession(ActiveTerminalSession::opened(peer.host, std::nullopt));
    screen.handleCurrentDirectory(QUrl::fromLocalFile(peer.files.path()).toString());
    const long residentBefore = peakResidentKiB();
    const int rounds = benchRounds();
    BenchComparison upload;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0;
        double theirs = 0;
        // An attachment opens a connection of its own, so OpenSSH's time
        // keeps its connection set-up too.
        inTurns(
            round, [&] { ours = timeAttachmentUpload(screen, local, u"ours.bin"_s); },
            [&] { theirs = peer.timeSftpBatch(u"put "_s + local + u' ' + theirCopy + u'\n'); });
        // Each side's copy counts once it has the source's size and bytes.
        ours = checkedCopyFigure(ours, ourCopy, source, "Ottavel's upload", round);
        theirs = checkedCopyFigure(theirs, theirCopy, source, "OpenSSH's sftp put", round);
        upload.add(mebibytesPerSecond(size, ours), mebibytesPerSecond(size, theirs));
        QFile::remove(ourCopy);
        QFile::remove(theirCopy);
    }
    const long residentAfter = peakResidentKiB();

    printBenchTitle("Attachment upload, " + std::to_string(size / (1024 * 1024))
                        + " MiB file on loopback, connection included on both sides, MiB/s (higher is better)",
                    rounds);
    upload.print("upload", "MiB/s");
    std::cout << "  peak resident memory: " << residentAfter / 1024 << " MiB after the uploads, "
              << residentBefore / 1024 << " MiB before them, file " << size / (1024 * 1024) << " MiB\n";
}
