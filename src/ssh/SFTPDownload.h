#pragma once

#include "ssh/SFTPReadTransfer.h"

#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SFTPWorker;

// Downloads a remote file into a local file, piece by piece, never holding
// the whole file in memory. The pieces go to a temporary file beside the
// target, which replaces the target only once the whole file has arrived: a
// download that fails or is cancelled leaves no partial file, and an older
// file at the target stays as it was.
//
// A file may be longer than announced, or never end (a device, a log that
// keeps growing): before a piece would leave the disk with less than a
// margin free (5% of the disk, at most 1 GiB), the download stops with an
// error that says so.
class SFTPDownload
{
public:
    SFTPDownload(QByteArray remotePath, QString localPath, std::optional<quint64> expectedSize,
                 SFTPProgressRelay progress);
    ~SFTPDownload();

    // Like SFTPReadTransfer::step; the first step also creates the local
    // folder (with any missing parents) and the temporary file. Local
    // failures are thrown as std::runtime_error with the system's text.
    bool step(SFTPWorker &worker, const std::function<void()> &checkCancelled);

private:
    void openLocalFile();
    void write(QByteArrayView piece);
    // Throws when writing `bytes` more would leave less than the margin.
    void requireRoomFor(qsizetype bytes) const;

    QString m_localPath;
    std::unique_ptr<QSaveFile> m_localFile;
    quint64 m_written = 0;
    SFTPReadTransfer m_transfer;
};
