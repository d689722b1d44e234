// Not a test: the attachment upload benchmark that
// bench/attachment_upload_bench.sh runs. Disabled, so ctest never runs it;
// it prints the rate against OpenSSH's `sftp put` to the same sshd in the
// same run, and the process's peak resident memory next to the file's size,
// and asserts nothing about either.
#include "terminal/TerminalScreenModel.h"
#include "support/BenchPeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// Written a piece at a time, so that making it does not raise the peak.
bool writeRandomFile(const QString &path, qsizetype size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator generator(42);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (qsizetype written = 0; written < size; written += piece.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / qsizetype(sizeof(quint32)));
        if (file.write(piece.constData(), std::min(piece.size(), size - written)) < 0)
            return false;
    }
    return true;
}

} // namespace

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
    screen.startAttachmentUpload({*TerminalAttachment::localFile(local, u"ours.bin"_s)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isUploadingAttachment(); }, 600000));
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
