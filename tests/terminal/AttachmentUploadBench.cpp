// Not a test: the attachment upload benchmark that
// bench/attachment_upload_bench.sh runs. Disabled, so ctest never runs it;
// it prints the rate against OpenSSH's `sftp put` to the same sshd in the
// same run, and the process's peak resident memory next to the file's size,
// and asserts nothing about either.
#include "terminal/TerminalScreenModel.h"
#include "support/BenchPeer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::StringLiterals;

TEST(AttachmentUploadBench, DISABLED_UploadAgainstOpenSSHSftpPut)
{
    BenchPeer peer;
    ASSERT_TRUE(peer.start()) << peer.sshd.errorString().toStdString();
    QTemporaryDir dir;
    const qsizetype size = benchBytes();
    const QString local = dir.filePath(u"local.bin"_s);
    ASSERT_TRUE(writeRandomFile(local, size));

    TerminalScreenModel screen;
    screen.setSession(ActiveTerminalSession::opened(peer.host, std::nullopt));
    screen.handleCurrentDirectory(QUrl::fromLocalFile(dir.path()).toString());
    const long residentBefore = peakResidentKiB();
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
    screen.startAttachmentUpload({*TerminalAttachment::localFile(local, u"ours.bin"_s)});
    loop.exec();
    const double ours = seconds(timer);
    ASSERT_EQ(screen.attachmentAlertTitle(), u"Attachment Uploaded"_s) << screen.attachmentAlertMessage().toStdString();
    const long residentAfter = peakResidentKiB();
    ASSERT_EQ(QFileInfo(dir.filePath(u"ours.bin"_s)).size(), size);

    // OpenSSH's time without its connection set-up (an empty batch).
    const double setUp = peer.timeSftpBatch(u"pwd\n"_s, dir);
    const double theirs =
        peer.timeSftpBatch(u"put "_s + local + u' ' + dir.filePath(u"theirs.bin"_s) + u'\n', dir) - setUp;

    std::cout << "Attachment upload, " << size / (1024 * 1024) << " MB file on loopback, MB/s (higher is better)\n";
    printRow("upload", megabytesPerSecond(size, ours), megabytesPerSecond(size, theirs), "MB/s");
    std::cout << "  peak resident memory: " << residentAfter / 1024 << " MB after the upload, " << residentBefore / 1024
              << " MB before it, file " << size / (1024 * 1024) << " MB\n";
}
