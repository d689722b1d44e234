/*
 * Drives a pipelined remote read one piece per step. The first step opens the file; after that,
 * takeNextPiece tops up requests through sendRequests, awaits the request at the front of the
 * queue and hands its bytes to the sink, then reports progress. The queue stays in offset order,
 * while m_offset tracks what was handed on and m_requestedEnd what was asked for. The first empty
 * reply leads to finish.
 */
#include "ssh/SFTPReadTransfer.h"

#include "ssh/SFTPFileTooLarge.h"
#include "ssh/SFTPRemoteFile.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPWorker.h"

#include <algorithm>

SFTPReadTransfer::SFTPReadTransfer(QByteArray remotePath, std::optional<quint64> maximumSize,
                                   std::optional<quint64> expectedSize, SFTPProgressRelay progress, Sink sink)
    : m_remotePath(std::move(remotePath))
    , m_maximumSize(maximumSize)
    , m_expectedSize(expectedSize)
    , m_progress(std::move(progress))
    , m_sink(std::move(sink))
{
}

SFTPReadTransfer::~SFTPReadTransfer() = default;

quint32 SFTPReadTransfer::nextReadLength() const
{
    if (!m_maximumSize)
        return pieceSize;
    // One byte past the maximum is enough to tell that the file is longer.
    if (m_requestedEnd > *m_maximumSize)
        return 0;
    const quint64 left = *m_maximumSize - m_requestedEnd;
    // With a maximum of 100,000, the first request is 65,536 bytes; then left is 34,464, so 34,465
    // is asked for, ending at 100,001, one past the maximum, and the next call returns 0.
    return left >= quint64(pieceSize) ? quint32(pieceSize) : quint32(left + 1);
}

void SFTPReadTransfer::sendRequests()
{
    while (m_file->inFlight() < SFTPRemoteFile::requestsInFlight) {
        const quint32 length = nextReadLength();
        if (length == 0)
            return;
        m_requests.push_back({m_file->sendRead(m_requestedEnd, length), m_requestedEnd, length});
        m_requestedEnd += length;
    }
}

bool SFTPReadTransfer::step(SFTPWorker &worker, const std::function<void()> &checkCancelled)
{
    if (!m_file) {
        m_file = worker.openFile(m_remotePath, SFTPRemoteFile::Mode::Read);
        checkCancelled();
    }
    return worker.underLostConnectionRule(m_file->session(), [&] { return takeNextPiece(checkCancelled); });
}

bool SFTPReadTransfer::takeNextPiece(const std::function<void()> &checkCancelled)
{
    sendRequests();
    const Request next = m_requests.front();
    m_requests.pop_front();
    const QByteArray piece = m_file->awaitRead(next.id, next.length);
    checkCancelled();
    if (piece.isEmpty())
        return finish(checkCancelled);
    const auto size = quint32(piece.size());
    if (size < next.length) {
        // Short, yet not the end: the rest comes before everything else.
        const quint64 rest = next.offset + size;
        m_requests.push_front({m_file->sendRead(rest, next.length - size), rest, next.length - size});
    }
    m_offset += size;
    // The check comes before the sink, so the sink is never given bytes beyond the maximum.
    if (m_maximumSize && m_offset > *m_maximumSize)
        throw SFTPFileTooLarge(*m_maximumSize);
    m_sink(piece);
    // For example, with an expected size of 200,000 and an offset of 65,536, the report is about
    // 0.33.
    if (m_expectedSize)
        m_progress.report(*m_expectedSize > 0 ? std::min(double(m_offset) / double(*m_expectedSize), 1.0) : 1.0,
                          m_offset);
    return false;
}

bool SFTPReadTransfer::finish(const std::function<void()> &checkCancelled)
{
    // What the earlier reports did (a cancel) takes effect before the end.
    m_progress.flush();
    checkCancelled();
    // Queued requests are dropped here; close then discards their replies through the file's
    // in-flight set.
    m_requests.clear();
    m_file->close();
    m_progress.report(1.0, m_offset);
    m_progress.flush();
    return true;
}
