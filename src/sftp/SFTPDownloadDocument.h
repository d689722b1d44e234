#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

// A downloaded file handed to the file exporter: the local file in the
// downloads folder and the name the exporter offers (the remote name). The
// document deletes nothing; whoever presented the exporter cleans up.
struct SFTPDownloadDocument
{
    QUrl fileURL;
    QString filename;

    // The reading initialiser: copies the file at `sourcePath` into the
    // downloads folder under a fresh UUID and its name made safe as
    // downloads' names are ("file" when there is none). Throws
    // std::runtime_error when the folder or the copy cannot be made.
    static SFTPDownloadDocument read(const QString &sourcePath, const QString &name);

    // Writes the local file to `targetPath` whole, on a worker thread: the
    // target is replaced only once every byte is written, so a failure
    // leaves whatever stood there untouched. Fails with std::runtime_error
    // carrying the text to show.
    QFuture<void> exportTo(const QString &targetPath) const;
};
