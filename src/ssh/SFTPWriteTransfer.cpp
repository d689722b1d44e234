#include "ssh/SFTPWriteTransfer.h"

#include "ssh/SFTPRemoteFile.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPWorker.h"

#include <algorithm>

SFTPWriteTransfer::SFTPWriteTransfer(QByteArray data, QByteArray remotePath, bool exclusive, Progress progress)
    : m_data(std::move(data))
    , m_remotePath(std::move(remotePath))
    , m_exclusive(exclusive)
    , m_progress(std::move(progress))
{
}

SFTPWriteTransfer::~SFTPWriteTransfer() = default;

bool SFTPWriteTransfer::step(SFTPWorker &worker, const std::function<void()> &checkCancelled)
{
    if (!m_file)
        m_file = worker.openFile(m_remotePath,
                                 m_exclusive ? SFTPRemoteFile::Mode::CreateNew : SFTPRemoteFile::Mode::Replace);
    const qsizetype total = m_data.size();
    if (m_offset < total) {
        checkCancelled();
        const qsizetype end = std::min(m_offset + pieceSize, total);
        // A view: only the send buffer gets a copy of the piece.
        const QByteArrayView piece = QByteArrayView(m_data).sliced(m_offset, end - m_offset);
        worker.underLostConnectionRule(m_file->session(), [&] { m_file->write(quint64(m_offset), piece); });
        checkCancelled();
        m_offset = end;
        if (m_progress)
            m_progress(std::min(double(m_offset) / double(total), 1.0));
        if (m_offset < total)
            return false;
    }
    checkCancelled();
    if (m_progress)
        m_progress(1.0);
    return true;
}
