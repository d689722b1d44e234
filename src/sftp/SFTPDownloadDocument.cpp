#include "sftp/SFTPDownloadDocument.h"

#include "sftp/SFTPDownloadsFolder.h"

#include <QFile>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Copied in pieces of this size, so a large download is never held whole.
constexpr qint64 chunkBytes = 1 << 20;

[[noreturn]] void fail(const QString &name, const QString &reason)
{
    throw std::runtime_error((u"Couldn't save \u201C"_s + name + u"\u201D: "_s + reason).toStdString());
}

// Copies `from` into `to` and commits it; throws on any failure, leaving
// `to` as it was.
void copyWhole(const QString &from, const QString &to, const QString &name)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        fail(name, source.errorString());
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        fail(name, target.errorString());
    while (!source.atEnd()) {
        const QByteArray piece = source.read(chunkBytes);
        if (piece.isEmpty() && source.error() != QFileDevice::NoError)
            fail(name, source.errorString());
        if (target.write(piece) != piece.size())
            fail(name, target.errorString());
    }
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
