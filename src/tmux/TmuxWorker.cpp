/*
 * Runs tmux commands on one worker thread over SSH. post() queues jobs under m_mutex and wakes the
 * thread; run() takes them in turn through nextJob(), and nextJob() also waits on the shared
 * cancellation. Jobs call execute(), which gets a channel through openChannel() and
 * ensureConnected(), runs the command, and turns limit and connection failures into the manager's
 * errors. closeConnection() drops only the clients, while disconnect() also forgets where tmux is.
 */
#include "tmux/TmuxWorker.h"

#include "ssh/SSHCancellation.h"
#include "ssh/SSHCommandError.h"
#include "ssh/SSHCommandExecution.h"
#include "ssh/SSHCommandLimitReached.h"
#include "ssh/SSHConnectionError.h"
#include "tmux/TmuxManagerError.h"
#include "tmux/TmuxWaitsForPerson.h"

#include <QScopeGuard>

TmuxWorker::TmuxWorker(Setup setup, std::shared_ptr<SSHCancellation> cancellation)
    : m_setup(std::move(setup))
    , m_cancellation(std::move(cancellation))
    , m_thread([this] { run(); })
{
}

TmuxWorker::~TmuxWorker()
{
    // Cancel before join: a blocked wait, connect or command returns, and run() ends instead of
    // join() hanging.
    m_cancellation->cancel();
    m_thread.join();
}

void TmuxWorker::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // Wakes nextJob()'s wait so it checks the queue again.
    m_cancellation->notify();
}

void TmuxWorker::run()
{
    while (const auto job = nextJob())
        (*job)(*this);
    // Unfinished jobs end cancelled as their promises go.
    {
        std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }
    // The clients belong to this thread, so they are closed here, not in the destructor's thread.
    disconnect();
}

std::optional<TmuxWorker::Job> TmuxWorker::nextJob()
{
    m_cancellation->waitUntil([this] {
        std::lock_guard lock(m_mutex);
        return !m_jobs.empty();
    });
    // Checked after the wait, so a cancel ends the loop even while jobs are still queued.
    if (m_cancellation->isCancelled())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

void TmuxWorker::ensureConnected(TmuxCommandOrigin origin)
{
    if (m_clients.client && !SSHCommandExecution::isIdleSessionAlive(m_clients.client->session()))
        closeConnection();
    if (m_clients.client)
        return;
    // Thrown before any connect, so a background job never raises a credential prompt.
    if (origin == TmuxCommandOrigin::Background && SSHClientConnector::asksForPresence(m_setup.host, m_setup.jumpHost))
        throw TmuxWaitsForPerson();
    m_clients = SSHClientConnector::connect(m_setup.host, m_setup.jumpHost, m_setup.onFirstContactHostKey,
                                            m_cancellation);
    m_sessionsOpened = 0;
}

ssh_channel TmuxWorker::openChannel(TmuxCommandOrigin origin)
{
    ensureConnected(origin);
    // Read before opening. On a fresh connection this is false, so any failure is rethrown; the
    // retry below therefore recurses at most once.
    const bool ranCommands = m_sessionsOpened > 0;
    try {
        ssh_channel channel = SSHCommandExecution::openChannel(m_clients.client->session());
        ++m_sessionsOpened;
        return channel;
    } catch (...) {
        const SSHConnectionError mapped = SSHConnectionError::from(std::current_exception());
        const bool refused = mapped.kind() == SSHConnectionError::Kind::SessionRefused;
        const bool lost = mapped.isConnectionLost();
        if (lost)
            closeConnection();
        // A connection that ran a command before and opens no session for
        // this one (refused, or gone before it answered) ran nothing of it:
        // it runs on a new connection, whose first session is not refused
        // for being a second one.
        if (!ranCommands || !(refused || lost))
            throw mapped;
        // Stays set for this worker's life, so execute() closes the connection after every later
        // command.
        m_oneSessionPerConnection |= refused;
    }
    // Lost connections were already closed; closing again is harmless because m_clients is empty.
    closeConnection();
    return openChannel(origin);
}

QString TmuxWorker::execute(const QString &command, TmuxCommandOrigin origin)
{
    ssh_channel channel = openChannel(origin);
    // Runs whether the command returns or throws.
    const auto oneSessionEach = qScopeGuard([this] {
        if (m_oneSessionPerConnection)
            closeConnection();
    });
    try {
        return QString::fromUtf8(SSHCommandExecution::run(channel, command, *m_cancellation, m_setup.commandTimeLimit));
    } catch (const SSHCommandError &) {
        throw;
    } catch (const SSHCommandLimitReached &limit) {
        if (limit.limit() == SSHCommandLimitReached::Limit::Output)
            throw TmuxManagerError(TmuxManagerError::Kind::tooMuchOutput);
        // A time limit drops the connection and also forgets tmux's location; the output limit
        // keeps both.
        disconnect();
        throw TmuxManagerError::noAnswer(m_setup.commandTimeLimit);
    } catch (...) {
        const SSHConnectionError mapped = SSHConnectionError::from(std::current_exception());
        if (mapped.isConnectionLost())
            disconnect();
        throw mapped;
    }
}

void TmuxWorker::closeConnection()
{
    // Moved out first, so m_clients is already empty while the old clients close.
    SSHClientConnector::Clients clients = std::move(m_clients);
    m_clients = {};
    if (clients.client)
        clients.client->close();
    if (clients.jumpClient)
        clients.jumpClient->close();
}

void TmuxWorker::disconnect()
{
    closeConnection();
    m_tmuxLocation.reset();
}
