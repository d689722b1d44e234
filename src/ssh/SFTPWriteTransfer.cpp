#include "ssh/SFTPWriteTransfer.h"

#include "ssh/SFTPError.h"
#include "ssh/SFTPFolderUnusable.h"
#include "ssh/SFTPPath.h"
#include "ssh/SFTPPlacement.h"
#include "ssh/SFTPRemoteFile.h"
#include "ssh/SFTPSafeReplaceRefused.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPWorker.h"

#include <algorithm>

SFTPWriteTransfer::SFTPWriteTransfer(SFTPUploadSource source, QByteArray remotePath, SFTPWriteMode mode,
                                     SFTPProgressRelay progress)
    : m_source(std::move(source))
    , m_remotePath(std::move(remotePath))
    , m_mode(mode)
    , m_progress(std::move(progress))
{
}

SFTPWriteTransfer::~SFTPWriteTransfer()
{
    // The writes in flight are drained and the remote handle closed before
    // its file is removed.
    m_file.reset();
    if (m_worker && !m_temporaryPath.isEmpty())
        m_worker->removeLeftover(m_temporaryPath);
}

void SFTPWriteTransfer::open(SFTPWorker &worker)
{
    m_worker = &worker;
    m_size = m_source.open();
    const auto session = worker.ensureConnected();
    m_placement = std::make_unique<SFTPPlacement>(worker.underLostConnectionRule(
        session, [&] { return SFTPPlacement::plan(*session, m_remotePath, m_mode == SFTPWriteMode::CreateNew); }));
    m_temporaryPath = m_placement->temporaryPath();
    worker.claimLeftover(m_temporaryPath);
    try {
        m_file = worker.openFile(m_temporaryPath, SFTPRemoteFile::Mode::CreateNew,
                                 m_placement->temporaryPermissions());
    } catch (const SFTPError &refused) {
        // Refused: nothing was made.
        letGoOfTemporary();
        if (refused.statusCode() == SFTPError::noSuchFile)
            explainMissingFolder(worker, session);
        // A folder that refuses new files may still let its file be
        // rewritten, but a rewrite that stops leaves it incomplete.
        if (refused.statusCode() != SFTPError::permissionDenied || !m_placement->replacesAFile())
            throw;
        if (m_mode != SFTPWriteMode::ReplaceEvenInPlace) {
            throwIfFileRefusesWrites(worker);
            throw SFTPSafeReplaceRefused(SFTPPath::lastComponent(m_placement->targetPath()), refused.statusCode());
        }
        rewriteInPlace(worker);
    }
}

void SFTPWriteTransfer::throwIfFileRefusesWrites(SFTPWorker &worker) const
{
    // Opened without truncating and closed unwritten, the file stays as it
    // was; the server's refusal is the reason to show.
    worker.openFile(m_placement->targetPath(), SFTPRemoteFile::Mode::Write)->close();
}

void SFTPWriteTransfer::explainMissingFolder(SFTPWorker &worker, const std::shared_ptr<SFTPSession> &session) const
{
    const QByteArray folder = SFTPPath::folder(m_placement->targetPath());
    const QByteArray name = SFTPPath::lastComponent(m_placement->targetPath());
    const auto found = worker.underLostConnectionRule(session, [&] { return session->stat(folder); });
    if (!found)
        throw SFTPFolderUnusable::missing(folder, name);
    if (!found->isDirectory)
        throw SFTPFolderUnusable::notAFolder(folder, name);
}

void SFTPWriteTransfer::rewriteInPlace(SFTPWorker &worker)
{
    const QByteArray target = m_placement->targetPath();
    m_placement.reset();
    m_file = worker.openFile(target, SFTPRemoteFile::Mode::Replace);
}

void SFTPWriteTransfer::finish()
{
    const auto session = m_file->session();
    m_file->close();
    m_file.reset();
    if (!m_placement)
        return;
    // Cut off while the old file is set aside, the temporary holds the only
    // whole copy: it must stay.
    if (m_placement->setsOldFileAside(*session))
        letGoOfTemporary();
    m_placement->commit(*session);
    letGoOfTemporary();
}

void SFTPWriteTransfer::letGoOfTemporary()
{
    if (m_worker && !m_temporaryPath.isEmpty())
        m_worker->forgetLeftovers({std::exchange(m_temporaryPath, {})});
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
