#include "ssh/SFTPWorker.h"

#include "ssh/SFTPError.h"
#include "ssh/SFTPLinkWatch.h"
#include "ssh/SFTPOperation.h"
#include "ssh/SFTPPath.h"
#include "ssh/SFTPSession.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cerrno>

SFTPWorker::SFTPWorker(Setup setup, std::shared_ptr<SSHCancellation> cancellation)
    : m_setup(std::move(setup))
    , m_cancellation(std::move(cancellation))
    , m_linkWatch(std::make_shared<SFTPLinkWatch>())
    , m_thread([this] { run(); })
{
}

SFTPWorker::~SFTPWorker()
{
    stop();
}

void SFTPWorker::stop()
{
    m_cancellation->cancel();
    {
        std::lock_guard lock(m_mutex);
        cutOffSession();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void SFTPWorker::post(std::shared_ptr<SFTPOperation> operation)
{
    {
        std::lock_guard lock(m_mutex);
        // No thread is left to run it (the thread empties the queue under
        // this lock once it has seen the cancel).
        if (m_cancellation->isCancelled()) {
            operation->cancel();
            return;
        }
        m_queue.push_back(std::move(operation));
    }
    m_cancellation->notify();
    m_posted.signal();
}

void SFTPWorker::cancelAll()
{
    std::lock_guard lock(m_mutex);
    for (const auto &operation : m_queue)
        operation->cancel();
    if (m_running)
        m_running->cancel();
}

bool SFTPWorker::cutOffStalledCancelledStep()
{
    std::lock_guard lock(m_mutex);
    const bool runningCancelled = m_running && m_running->isCancelled();
    if (runningCancelled && m_linkWatch->hasStoppedAnswering())
        cutOffSession();
    return runningCancelled
        || std::ranges::any_of(m_queue, [](const auto &operation) { return operation->isCancelled(); });
}

void SFTPWorker::cutOffSession()
{
    if (m_sessionCancellation)
        m_sessionCancellation->cancel();
}

std::shared_ptr<SSHCancellation> SFTPWorker::newSessionCancellation()
{
    auto cancellation = std::make_shared<SSHCancellation>();
    std::lock_guard lock(m_mutex);
    if (m_cancellation->isCancelled() || (m_running && m_running->isCancelled()))
        cancellation->cancel();
    m_sessionCancellation = cancellation;
    return cancellation;
}

void SFTPWorker::run()
{
    // Named in thread lists and crash backtraces.
    pthread_setname_np(pthread_self(), "Ottavel SFTP");
    while (const auto operation = nextOperation()) {
        const bool finished = operation->step(*this);
        std::lock_guard lock(m_mutex);
        m_running.reset();
        if (finished)
            continue;
        // A cancelled operation's next step only cleans up, over the session
        // it used: before whatever was queued since the cancel (the
        // disconnect that follows it), not behind it. Looked at under the
        // lock that post() takes, so a cancel made before a post is seen.
        if (operation->isCancelled())
            m_queue.push_front(operation);
        else
            m_queue.push_back(operation);
    }
    // Libssh objects are released on this thread: first the operations
    // (their open files), then the session. Their callers, who may outlive
    // this worker (SFTPConnection::cutOff), hear that they were given up.
    {
        std::lock_guard lock(m_mutex);
        for (const auto &operation : m_queue)
            operation->cancel();
        m_queue.clear();
    }
    m_session.reset();
}

std::shared_ptr<SFTPOperation> SFTPWorker::nextOperation()
{
    if (m_session)
        watchIdleSession();
    m_cancellation->waitUntil([this] { return hasQueuedOperation(); });
    if (m_cancellation->isCancelled())
        return nullptr;
    std::lock_guard lock(m_mutex);
    m_running = std::move(m_queue.front());
    m_queue.pop_front();
    // Whatever the step waits for, its wait begins now.
    m_linkWatch->heard();
    return m_running;
}

bool SFTPWorker::hasQueuedOperation()
{
    std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

void SFTPWorker::watchIdleSession()
{
    for (;;) {
        if (m_cancellation->isCancelled() || hasQueuedOperation())
            return;
        // A post after the look below signals again, so the poll returns at
        // once.
        m_posted.clear();
        if (hasQueuedOperation())
            return;
        // Takes in what came since the last request (a close, a DISCONNECT)
        // without waiting for more.
        if (!m_session->isAlive()) {
            dropLostSession(m_session->lossError());
            return;
        }
        std::array<pollfd, 3> fds{{{m_cancellation->wakeupFd(), POLLIN, 0},
                                   {m_posted.fd(), POLLIN, 0},
                                   {m_session->pollFd(), POLLIN, 0}}};
        // Nothing else can wake it: a post or a cancel signals its own
        // descriptor, and the server's end of the connection is the third.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR)
            return;
    }
}

void SFTPWorker::dropLostSession(const SSHConnectionError &why)
{
    disconnect();
    if (!m_cancellation->isCancelled())
        tell(SFTPSessionChange::lost(why));
}

void SFTPWorker::tell(const SFTPSessionChange &change) const
{
    if (m_setup.onSessionChange)
        m_setup.onSessionChange(change);
}

void SFTPWorker::connect()
{
    disconnect();
    m_session = SFTPSession::open(m_setup.host, m_setup.jumpHost, m_setup.onFirstContactHostKey,
                                  newSessionCancellation(), m_linkWatch);
    tell(SFTPSessionChange::opened());
}

void SFTPWorker::disconnect()
{
    m_session.reset();
    m_cachedHomeDirectory.reset();
}

std::shared_ptr<SFTPSession> SFTPWorker::ensureConnected()
{
    if (m_session && !m_session->isAlive())
        dropLostSession(m_session->lossError());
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
    try {
        std::rethrow_exception(error);
    } catch (const SFTPError &) {
        // The server's status reply: the session carried it, whatever
        // words it holds (a file named "closed").
        throw;
    } catch (...) {
    }
    const SSHConnectionError mapped = SSHConnectionError::from(error);
    if (!mapped.isConnectionLost())
        std::rethrow_exception(error);
    // The session knows better why it was lost than the failure does.
    const SSHConnectionError lost = session && session->lossCause() ? session->lossError() : mapped;
    if (session != m_session)
        throw lost;
    if (session)
        dropLostSession(lost);
    else
        disconnect();
    throw lost;
}

std::unique_ptr<SFTPRemoteFile> SFTPWorker::openFile(const QByteArray &path, SFTPRemoteFile::Mode mode,
                                                     mode_t permissions)
{
    const auto session = ensureConnected();
    return underLostConnectionRule(
        session, [&] { return std::make_unique<SFTPRemoteFile>(session, path, mode, permissions); });
}

SFTPLeftovers::Server SFTPWorker::server() const
{
    return {m_setup.host.username, m_setup.host.hostname, m_setup.host.port};
}

std::shared_ptr<SFTPSession> SFTPWorker::liveSession()
{
    return m_session && m_session->isAlive() ? m_session : nullptr;
}

void SFTPWorker::claimLeftover(const QByteArray &path)
{
    m_setup.leftovers->claim(server(), path);
}

void SFTPWorker::forgetLeftovers(const QList<QByteArray> &paths)
{
    m_setup.leftovers->forget(server(), paths);
}

void SFTPWorker::removeLeftover(const QByteArray &path)
{
    if (liveSession() && tryRemoving(path))
        forgetLeftovers({path});
    else
        leaveLeftovers({path});
}

bool SFTPWorker::tryRemoving(const QByteArray &path)
{
    try {
        m_session->removeFile(path);
    } catch (const SFTPError &) {
        // Gone already, or not ours to remove: nothing to retry.
    } catch (...) {
        return false;
    }
    return true;
}

QList<QByteArray> SFTPWorker::takeLeftovers()
{
    return m_setup.leftovers->takeLeftOn(server());
}

void SFTPWorker::leaveLeftovers(const QList<QByteArray> &paths)
{
    m_setup.leftovers->leave(server(), paths);
}

QByteArray SFTPWorker::homeDirectory()
{
    if (!m_cachedHomeDirectory)
        m_cachedHomeDirectory = request([](SFTPSession &session) { return session.realPath("."); });
    return *m_cachedHomeDirectory;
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

template<typename Request>
void SFTPWorker::makeUnlessTaken(const QByteArray &target, Request &&body)
{
    request([&](SFTPSession &session) {
        try {
            body(session);
        } catch (const SFTPError &refusal) {
            session.refusedToMake(target, refusal);
        }
    });
}

void SFTPWorker::createDirectory(const QByteArray &path)
{
    makeUnlessTaken(path, [&path](SFTPSession &session) { session.makeDirectory(path); });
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
    makeUnlessTaken(to, [&](SFTPSession &session) { session.rename(from, to); });
}
