#pragma once

#include "ssh/SFTPProgressRelay.h"

#include <QByteArray>
#include <QByteArrayView>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SFTPRemoteFile;
class SFTPWorker;

// Reads a whole remote file in pieces of at most 65,536 bytes at explicit
// offsets, with up to SFTPRemoteFile::requestsInFlight requests in flight,
// handing the pieces to a sink in offset order. Only an empty read (the
// server's end of file) ends it: a short piece is followed by a request for
// the rest of it, and reading goes on past the expected size. Replies that
// come early wait for their turn; the requests still in flight at the end
// are drained before the file is closed.
//
// With a maximum size, a file that proves longer fails with
// SFTPFileTooLarge: no more than the maximum and one byte are ever asked
// for, so a file that never ends (a device, a growing log) is not read on.
//
// Progress: offset / expected size (capped at 1.0, and 1.0 for an expected
// size of 0) after each piece when the expected size is known, and 1.0 at
// the end in every case, each with the offset. The end comes only once the
// remote file is closed and every report has returned.
class SFTPReadTransfer
{
public:
    static constexpr qsizetype pieceSize = 65536;

    // Takes one piece; throws on a local failure.
    using Sink = std::function<void(QByteArrayView piece)>;

    SFTPReadTransfer(QByteArray remotePath, std::optional<quint64> maximumSize, std::optional<quint64> expectedSize,
                     SFTPProgressRelay progress, Sink sink);
    ~SFTPReadTransfer();

    // Opens the file on the first step; then each step takes in the next
    // piece, keeping the requests after it in flight. True once the end was
    // reached and reported. Remote requests run under the lost-connection
    // rule; checkCancelled throws once the caller gave up, and nothing more
    // is sent after that.
    bool step(SFTPWorker &worker, const std::function<void()> &checkCancelled);

private:
    struct Request
    {
        quint32 id;
        quint64 offset;
        quint32 length;
    };

    bool takeNextPiece(const std::function<void()> &checkCancelled);
    void sendRequests();
    // The length of the next request, 0 when no more may be sent.
    quint32 nextReadLength() const;
    bool finish(const std::function<void()> &checkCancelled);

    QByteArray m_remotePath;
    std::optional<quint64> m_maximumSize;
    std::optional<quint64> m_expectedSize;
    SFTPProgressRelay m_progress;
    Sink m_sink;
    std::unique_ptr<SFTPRemoteFile> m_file;
    // In offset order, which is not always the order they were sent in.
    std::deque<Request> m_requests;
    // Where the next piece to hand on starts.
    quint64 m_offset = 0;
    // Where the next new request starts.
    quint64 m_requestedEnd = 0;
};
