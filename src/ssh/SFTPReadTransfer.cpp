#include "ssh/SFTPReadTransfer.h"

#include "ssh/SFTPFileTooLarge.h"
#include "ssh/SFTPRemoteFile.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPWorker.h"

#include <algorithm>

SFTPReadTransfer::SFTPReadTransfer(QByteArray remotePath, std::optional<quint64> maximumSize,
                                   std::optional<quint64> expectedSize, Progress progress, Sink sink)
    : m_remotePath(std::move(remotePath))
    , m_maximumSize(maximumSize)
    , m_expectedSize(expectedSize)
    , m_progress(std::move(progress))
    , m_sink(std::move(sink))
{
}

SFTPReadTransfer::~SFTPReadTransfer() = default;

qsizetype SFTPReadTransfer::nextReadLength() const
{
    if (!m_maximumSize)
        return pieceSize;
    // One byte past the maximum is enough to tell that the file is longer.
    const quint64 left = *m_maximumSize - m_offset;
    return left >= quint64(pieceSize) ? pieceSize : qsizetype(left + 1);
}

bool SFTPReadTransfer::step(SFTPWorker &worker, const std::function<void()> &checkCancelled)
{
    if (!m_file) {
        m_file = worker.openFile(m_remotePath, SFTPRemoteFile::Mode::Read);
        checkCancelled();
    }
    const QByteArray piece =
        worker.underLostConnectionRule(m_file->session(), [&] { return m_file->read(m_offset, nextReadLength()); });
    checkCancelled();
    if (piece.isEmpty()) {
        if (m_progress)
            m_progress(1.0);
        return true;
    }
    m_offset += quint64(piece.size());
    if (m_maximumSize && m_offset > *m_maximumSize)
        throw SFTPFileTooLarge(*m_maximumSize);
    m_sink(piece);
    if (m_progress && m_expectedSize.value_or(0) > 0)
        m_progress(std::min(double(m_offset) / double(*m_expectedSize), 1.0));
    return false;
}
