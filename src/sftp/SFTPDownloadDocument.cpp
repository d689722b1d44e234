#include "sftp/SFTPDownloadDocument.h"

#include "common/VisibleText.h"
#include "platform/ByteCountText.h"
#include "sftp/SFTPDownloadsFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QStorageInfo>
#include <QThreadPool>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Copied in pieces of this size, so a large download is never held whole.
constexpr qint64 chunkBytes = 1 << 20;

[[noreturn]] void fail(const QString &name, const QString &reason)
{
    throw std::runtime_error((u"Couldn't save "_s + VisibleText::quoted(name) + u": "_s + reason).toStdString());
}

[[noreturn]] void failForFullDisk(const QString &name, qint64 size)
{
    fail(name, u"the disk is full (the file takes "_s + byteCountText(quint64(size)) + u")."_s);
}

// Whether the folder's disk has room for `bytes` more.
bool hasRoom(const QString &folder, qint64 bytes)
{
    const QStorageInfo storage(folder);
    return !storage.isValid() || storage.bytesAvailable() >= bytes;
}

// A write to `target` that did not take every byte, with `left` bytes of the
// file still to go. A full disk is the usual reason; it is seen by the room
// left, as the part written so far still stands: Qt gives no error at all for
// a write that took some bytes but not all.
[[noreturn]] void failToWrite(const QSaveFile &target, const QString &folder, const QString &name, qint64 size,
                              qint64 left)
{
    if (!hasRoom(folder, left))
        failForFullDisk(name, size);
    fail(name, target.error() == QFileDevice::NoError ? u"only part of it could be written."_s
                                                      : target.errorString());
}

// Copies `from` into `to` and commits it; throws on any failure, leaving
// `to` as it was.
void copyWhole(const QString &from, const QString &to, const QString &name)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        fail(name, source.errorString());
    const qint64 size = source.size();
    const QString folder = QFileInfo(to).absolutePath();
    // Nothing is written to a disk without room for it.
    if (!hasRoom(folder, size))
        failForFullDisk(name, size);
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        fail(name, target.errorString());
    qint64 written = 0;
    while (!source.atEnd()) {
        const QByteArray piece = source.read(chunkBytes);
        if (piece.isEmpty() && source.error() != QFileDevice::NoError)
            fail(name, source.errorString());
        if (target.write(piece) != piece.size())
            failToWrite(target, folder, name, size, size - written);
        written += piece.size();
    }
    // Flushed before the commit, which removes the part written when it
    // fails, so that a full disk is still seen as one (some bytes are still
    // to go when the flush fails).
    if (!target.flush())
        failToWrite(target, folder, name, size, 1);
    if (!target.commit())
        fail(name, target.errorString());
}

} // namespace

SFTPDownloadDocument SFTPDownloadDocument::read(const QString &sourcePath, const QString &name)
{
    const QString filename = name.isEmpty() ? u"file"_s : name;
    SFTPDownloadsFolder::prepare();
    const QUrl url = SFTPDownloadsFolder::temporaryDownloadURL(filename);
    copyWhole(sourcePath, url.toLocalFile(), filename);
    return {url, filename};
}

QFuture<void> SFTPDownloadDocument::exportTo(const QString &targetPath) const
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QThreadPool::globalInstance()->start([promise, from = fileURL.toLocalFile(), targetPath, name = filename] {
        try {
            copyWhole(from, targetPath, name);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}
