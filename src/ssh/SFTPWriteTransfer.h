#pragma once

#include "ssh/SFTPProgressRelay.h"
#include "ssh/SFTPUploadSource.h"
#include "ssh/SFTPWriteMode.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SFTPPlacement;
class SFTPRemoteFile;
class SFTPSession;
class SFTPWorker;

// Writes an upload source to a remote file in pieces of at most 65,536
// bytes at explicit offsets, with up to SFTPRemoteFile::requestsInFlight
// writes in flight; a local file is read piece by piece as it goes. The
// first refused write ends it (the rest are drained), and it succeeds only
// once every write was confirmed and the file closed.
//
// The bytes go to a temporary beside the file, which takes the file's name
// only once complete (SFTPPlacement): creating a new file, a name that is
// taken is refused and left as it was; replacing, an existing file is
// replaced, never truncated. When its folder refuses the temporary
// (permission denied), an existing file is rewritten in place only where
// the mode allows it (SFTPWriteMode).
//
// The temporary is remembered (SFTPLeftovers) before it is made. A write
// that fails or is cancelled removes it while the server answers; when the
// session is gone or cut off, the next session to the server removes it.
//
// Progress: offset / total as each piece is confirmed, in order, then 1.0
// once the file is in place (once for an empty source); every report has
// returned before the end.
class SFTPWriteTransfer
{
public:
    static constexpr qsizetype pieceSize = 65536;

    SFTPWriteTransfer(SFTPUploadSource source, QByteArray remotePath, SFTPWriteMode mode, SFTPProgressRelay progress);
    // On the worker thread.
    ~SFTPWriteTransfer();

    // Opens the file on the first step; each step keeps the writes in
    // flight and takes in the confirmation of the next piece. True once
    // everything was written, moved into place and reported. Nothing more
    // is sent once checkCancelled throws.
    bool step(SFTPWorker &worker, const std::function<void()> &checkCancelled);

private:
    struct Write
    {
        quint32 id;
        // Where the piece ends.
        quint64 end;
    };

    void open(SFTPWorker &worker);
    // After the server refused the temporary as "no such file": throws
    // SFTPFolderUnusable when the folder is missing or is not a folder.
    void explainMissingFolder(SFTPWorker &worker, const std::shared_ptr<SFTPSession> &session) const;
    // For an existing file whose folder refuses the temporary: the server's
    // refusal when the file refuses writes too, so that no rewrite in place
    // is offered that could not work.
    void throwIfFileRefusesWrites(SFTPWorker &worker) const;
    // For an existing file whose folder refuses the temporary.
    void rewriteInPlace(SFTPWorker &worker);
    void sendWrites();
    bool confirmNextPiece(const std::function<void()> &checkCancelled);
    // Closes the file and moves it into place.
    void finish();
    // The temporary is no longer this write's to remove.
    void letGoOfTemporary();

    SFTPUploadSource m_source;
    QByteArray m_remotePath;
    SFTPWriteMode m_mode;
    SFTPProgressRelay m_progress;
    // Absent while a file is rewritten in place.
    std::unique_ptr<SFTPPlacement> m_placement;
    std::unique_ptr<SFTPRemoteFile> m_file;
    // The temporary this write made and must remove unless it succeeds.
    QByteArray m_temporaryPath;
    SFTPWorker *m_worker = nullptr;
    quint64 m_size = 0;
    // Sent, in offset order.
    std::deque<Write> m_writes;
    quint64 m_sentEnd = 0;
};
