#include "ssh/SFTPWriteTransfer.h"

#include "ssh/SFTPError.h"
#include "ssh/SFTPRemoteFile.h"
#include "ssh/SFTPReplacement.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPWorker.h"

#include <algorithm>

namespace {

// The temporary holds the new contents before it takes the old file's mode.
constexpr mode_t temporaryPermissions = 0600;

bool isPermissionDenied(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SFTPError &refused) {
        return refused.statusCode() == SFTPError::permissionDenied;
    } catch (...) {
        return false;
    }
}

} // namespace

SFTPWriteTransfer::SFTPWriteTransfer(SFTPUploadSource source, QByteArray remotePath, bool exclusive,
                                     SFTPProgressRelay progress)
    : m_source(std::move(source))
    , m_remotePath(std::move(remotePath))
    , m_exclusive(exclusive)
    , m_progress(std::move(progress))
{
}

SFTPWriteTransfer::~SFTPWriteTransfer()
{
    // The writes in flight are drained and the remote handle closed before
    // its file is removed.
    m_file.reset();
    if (m_worker && !m_createdPath.isEmpty())
        m_worker->removeLeftover(m_createdPath);
}

void SFTPWriteTransfer::open(SFTPWorker &worker)
{
    m_worker = &worker;
    m_size = m_source.open();
    if (!m_exclusive) {
        const auto session = worker.ensureConnected();
        auto replacement = worker.underLostConnectionRule(
            session, [&] { return SFTPReplacement::plan(*session, m_remotePath); });
        if (replacement) {
            m_replacement = std::make_unique<SFTPReplacement>(std::move(*replacement));
            openForReplacing(worker);
            return;
        }
    }
    m_file = worker.openFile(m_remotePath, SFTPRemoteFile::Mode::CreateNew);
    m_createdPath = m_remotePath;
}

void SFTPWriteTransfer::openForReplacing(SFTPWorker &worker)
{
    try {
        m_file = worker.openFile(m_replacement->temporaryPath(), SFTPRemoteFile::Mode::CreateNew,
                                 temporaryPermissions);
        m_createdPath = m_replacement->temporaryPath();
    } catch (...) {
        if (!isPermissionDenied(std::current_exception()))
            throw;
        // A folder that refuses new files may still let its file be
        // rewritten.
        const QByteArray target = m_replacement->targetPath();
        m_replacement.reset();
        m_file = worker.openFile(target, SFTPRemoteFile::Mode::Replace);
    }
}

void SFTPWriteTransfer::finish()
{
    const auto session = m_file->session();
    m_file->close();
    m_file.reset();
    if (m_replacement)
        m_replacement->commit(*session);
    m_createdPath.clear();
}

void SFTPWriteTransfer::sendWrites()
{
    while (m_file->inFlight() < SFTPRemoteFile::requestsInFlight && m_sentEnd < m_size) {
        const quint64 end = std::min(m_sentEnd + quint64(pieceSize), m_size);
        const QByteArray piece = m_source.read(m_sentEnd, qsizetype(end - m_sentEnd));
        m_writes.push_back({m_file->sendWrite(m_sentEnd, piece), end});
        m_sentEnd = end;
    }
}

bool SFTPWriteTransfer::confirmNextPiece(const std::function<void()> &checkCancelled)
{
    sendWrites();
    if (!m_writes.empty()) {
        const Write next = m_writes.front();
        m_writes.pop_front();
        m_file->awaitWrite(next.id);
        checkCancelled();
        m_progress.report(std::min(double(next.end) / double(m_size), 1.0), next.end);
        return false;
    }
    // What the earlier reports did (a cancel) takes effect before the file
    // takes its place.
    m_progress.flush();
    checkCancelled();
    finish();
    return true;
}

bool SFTPWriteTransfer::step(SFTPWorker &worker, const std::function<void()> &checkCancelled)
{
    if (!m_file)
        open(worker);
    if (!worker.underLostConnectionRule(m_file->session(), [&] { return confirmNextPiece(checkCancelled); }))
        return false;
    m_progress.report(1.0, m_size);
    m_progress.flush();
    return true;
}
