#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

class SFTPRemoteFile;
class SFTPWorker;

// Writes in-memory bytes to a remote file in pieces of at most 65,536 bytes
// at explicit offsets, each confirmed before the next is sent. The file is
// created, or emptied first; with `exclusive` an existing file makes the
// server refuse the open and stays as it was.
//
// Progress, when a progress function is given: offset / total after each
// piece, then 1.0 at the end (once for empty data).
class SFTPWriteTransfer
{
public:
    static constexpr qsizetype pieceSize = 65536;

    using Progress = std::function<void(double fraction)>;

    SFTPWriteTransfer(QByteArray data, QByteArray remotePath, bool exclusive, Progress progress);
    ~SFTPWriteTransfer();

    // Opens the file on the first step; each step writes one piece. True
    // once everything was written and reported. A cancelled transfer leaves
    // the remote file as far as it was written.
    bool step(SFTPWorker &worker, const std::function<void()> &checkCancelled);

private:
    QByteArray m_data;
    QByteArray m_remotePath;
    bool m_exclusive;
    Progress m_progress;
    std::unique_ptr<SFTPRemoteFile> m_file;
    qsizetype m_offset = 0;
};
