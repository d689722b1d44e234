#pragma once

#include "ssh/SFTPProgressRelay.h"
#include "ssh/SFTPUploadSource.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SFTPRemoteFile;
class SFTPReplacement;
class SFTPWorker;

// Writes an upload source to a remote file in pieces of at most 65,536
// bytes at explicit offsets, with up to SFTPRemoteFile::requestsInFlight
// writes in flight; a local file is read piece by piece as it goes. The
// first refused write ends it (the rest are drained), and it succeeds only
// once every write was confirmed and the file closed.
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
// Progress: offset / total as each piece is confirmed, in order, then 1.0
// once the file is in place (once for an empty source); every report has
// returned before the end.
class SFTPWriteTransfer
{
public:
    static constexpr qsizetype pieceSize = 65536;

    SFTPWriteTransfer(SFTPUploadSource source, QByteArray remotePath, bool exclusive, SFTPProgressRelay progress);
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
    void openForReplacing(SFTPWorker &worker);
    void sendWrites();
    bool confirmNextPiece(const std::function<void()> &checkCancelled);
    // Closes the file and moves it into place.
    void finish();

    SFTPUploadSource m_source;
    QByteArray m_remotePath;
    bool m_exclusive;
    SFTPProgressRelay m_progress;
    std::unique_ptr<SFTPReplacement> m_replacement;
    std::unique_ptr<SFTPRemoteFile> m_file;
    // The file this write created and must remove unless it succeeds.
    QByteArray m_createdPath;
    SFTPWorker *m_worker = nullptr;
    quint64 m_size = 0;
    // Sent, in offset order.
    std::deque<Write> m_writes;
    quint64 m_sentEnd = 0;
};
