#include "ssh/SFTPWorker.h"

#include "ssh/SFTPOperation.h"
#include "ssh/SFTPError.h"
#include "ssh/SFTPPath.h"
#include "ssh/SFTPSession.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"

using namespace Qt::StringLiterals;

SFTPWorker::SFTPWorker(Setup setup, std::shared_ptr<SSHCancellation> cancellation)
    : m_setup(std::move(setup))
    , m_cancellation(std::move(cancellation))
    , m_thread([this] { run(); })
{
}

SFTPWorker::~SFTPWorker()
{
    m_cancellation->cancel();
    m_thread.join();
}

void SFTPWorker::post(std::shared_ptr<SFTPOperation> operation)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(operation));
    }
    m_cancellation->notify();
}

void SFTPWorker::run()
{
    while (const auto operation = nextOperation()) {
        if (!operation->step(*this)) {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(operation);
        }
    }
    // Libssh objects are released on this thread: first the operations
    // (their open files), then the session.
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    m_session.reset();
}

std::shared_ptr<SFTPOperation> SFTPWorker::nextOperation()
{
    m_cancellation->waitUntil([this] {
        std::lock_guard lock(m_mutex);
        return !m_queue.empty();
    });
    if (m_cancellation->isCancelled())
        return nullptr;
    std::lock_guard lock(m_mutex);
    auto operation = std::move(m_queue.front());
    m_queue.pop_front();
    return operation;
}

void SFTPWorker::connect()
{
    disconnect();
    m_session = SFTPSession::open(m_setup.host, m_setup.jumpHost, m_setup.onFirstContactHostKey, m_cancellation);
    removeLeftovers();
}

void SFTPWorker::disconnect()
{
    m_session.reset();
    m_cachedHomeDirectory.reset();
}

std::shared_ptr<SFTPSession> SFTPWorker::ensureConnected()
{
    if (m_session && !m_session->isAlive())
        disconnect();
    if (!m_session)
        connect();
    return m_session;
}

void SFTPWorker::throwIfReplaced(const std::shared_ptr<SFTPSession> &session) const
{
    if (session != m_session)
        throw SSHConnectionError(SSHConnectionError::Kind::NotConnected);
}

void SFTPWorker::rethrowUnderLostConnectionRule(const std::shared_ptr<SFTPSession> &session,
                                                std::exception_ptr error)
{
    const SSHConnectionError mapped = SSHConnectionError::from(error);
    if (!mapped.isConnectionLost())
        std::rethrow_exception(error);
    if (session == m_session)
        disconnect();
    throw mapped;
}

std::unique_ptr<SFTPRemoteFile> SFTPWorker::openFile(const QByteArray &path, SFTPRemoteFile::Mode mode,
                                                     mode_t permissions)
{
    const auto session = ensureConnected();
    return underLostConnectionRule(
        session, [&] { return std::make_unique<SFTPRemoteFile>(session, path, mode, permissions); });
}

void SFTPWorker::removeLeftover(const QByteArray &path)
{
    m_leftovers.append(path);
    if (m_session && m_session->isAlive())
        removeLeftovers();
}

void SFTPWorker::removeLeftovers()
{
    QList<QByteArray> remaining;
    for (const QByteArray &path : std::as_const(m_leftovers)) {
        try {
            m_session->removeFile(path);
        } catch (const SFTPError &) {
            // Gone already, or not ours to remove: nothing to retry.
        } catch (...) {
            remaining.append(path);
        }
    }
    m_leftovers = remaining;
}

QByteArray SFTPWorker::homeDirectory()
{
    if (!m_cachedHomeDirectory)
        m_cachedHomeDirectory = request([](SFTPSession &session) { return session.realPath("."); });
    return *m_cachedHomeDirectory;
}

QList<SFTPEntry> SFTPWorker::listDirectory(const QByteArray &path)
{
    return request([&path](SFTPSession &session) {
        // Entry paths are built on the canonical folder, not the caller's path.
        QList<SFTPEntry> entries;
        for (SFTPEntry &entry : session.listNames(session.realPath(path))) {
            if (entry.name == u"."_s || entry.name == u".."_s)
                continue;
            entries.append(std::move(entry));
        }
        SFTPEntry::sortForDisplay(entries);
        return entries;
    });
}

std::optional<SFTPEntry> SFTPWorker::stat(const QByteArray &path)
{
    auto entry = request([&path](SFTPSession &session) { return session.stat(path); });
    if (entry) {
        entry->name = QString::fromUtf8(SFTPPath::lastComponent(path));
        entry->path = QString::fromUtf8(path);
        entry->pathBytes = path;
    }
    return entry;
}

void SFTPWorker::createDirectory(const QByteArray &path)
{
    request([&path](SFTPSession &session) { session.makeDirectory(path); });
}

void SFTPWorker::remove(const SFTPEntry &entry)
{
    // Not recursive: the server refuses a folder that is not empty.
    request([&entry](SFTPSession &session) {
        if (entry.isDirectory)
            session.removeDirectory(entry.pathBytes);
        else
            session.removeFile(entry.pathBytes);
    });
}

void SFTPWorker::rename(const QByteArray &from, const QByteArray &to)
{
    request([&](SFTPSession &session) { session.rename(from, to); });
}
