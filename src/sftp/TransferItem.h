#pragma once

#include "sftp/TransferDirection.h"
#include "sftp/TransferState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One upload or download of the SFTP browser's transfer queue.
struct TransferItem
{
    QUuid id;
    TransferDirection direction = TransferDirection::Upload;
    // Upload: the name stored under (sanitised); download: the entry's name.
    QString filename;
    // Upload: the name (or local file) as handed in; download: the local
    // file once the download started.
    std::optional<QString> localPath;
    // Upload: the queued folder and name, then the final target; download:
    // the entry's path. The server's bytes.
    QByteArray remotePath;
    std::optional<quint64> bytes;
    quint64 transferredBytes = 0;
    double progress = 0;
    TransferState state;
    QDateTime createdAt;
    // A completed download's local file.
    std::optional<QUrl> completedFileURL;

    // A completed download whose file can be handed to an exporter.
    bool isExportable() const;
    // "1.2 MB", or "300 kB of 1.2 MB" while part of it has moved, or
    // "7.4 GB received" once a download passed its size; empty without a
    // size.
    QString sizeText() const;
    // A download that received more than the size it was announced with:
    // its progress no longer says how far it is.
    bool isPastAnnouncedSize() const;
    // A size already known stays; the count is the given size.
    void markDownloadCompleted(quint64 size, const QUrl &fileURL);
    // Stores a progress fraction: not finite counts as 0, and it is held to
    // 0..1; the byte count follows when the size is known.
    void setProgress(double fraction);
    // A download's report: the fraction as setProgress, and the bytes
    // received once they pass the known size.
    void setDownloadProgress(double fraction, quint64 received);

    bool operator==(const TransferItem &) const = default;
};
