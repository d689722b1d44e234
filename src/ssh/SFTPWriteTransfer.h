#pragma once

#include "ssh/SFTPUploadSource.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class SFTPRemoteFile;
class SFTPReplacement;
class SFTPWorker;

// Writes an upload source to a remote file in pieces of at most 65,536
// bytes at explicit offsets, each confirmed before the next is sent; a local
// file is read piece by piece as it goes.
//
// With `exclusive` the file is created and an existing one makes the server
// refuse the open (it stays as it was). Without it an existing file is
// replaced through a temporary beside it (SFTPReplacement) and never
// truncated; only when its folder refuses the temporary (permission
// denied) is it rewritten in place. A path where nothing stands is created
// exclusively.
//
// A write that fails or is cancelled removes the file it created (the
// temporary, or the new file); the worker retries the removal on the next
// session when the connection was lost.
//
// Progress, when a progress function is given: offset / total after each
// piece, then 1.0 at the end (once for an empty source).
class SFTPWriteTransfer
{
public:
    static constexpr qsizetype pieceSize = 65536;

    using Progress = std::function<void(double fraction)>;

    SFTPWriteTransfer(SFTPUploadSource source, QByteArray remotePath, bool exclusive, Progress progress);
    // On the worker thread.
    ~SFTPWriteTransfer();

    // Opens the file on the first step; each step writes one piece. True
    // once everything was written, moved into place and reported.
    bool step(SFTPWorker &worker, const std::function<void()> &checkCancelled);

private:
    void open(SFTPWorker &worker);
    void openForReplacing(SFTPWorker &worker);
    void finish(SFTPWorker &worker);

    SFTPUploadSource m_source;
    QByteArray m_remotePath;
    bool m_exclusive;
    Progress m_progress;
    std::unique_ptr<SFTPReplacement> m_replacement;
    std::unique_ptr<SFTPRemoteFile> m_file;
    // The file this write created and must remove unless it succeeds.
    QByteArray m_createdPath;
    SFTPWorker *m_worker = nullptr;
    quint64 m_size = 0;
    quint64 m_offset = 0;
};
