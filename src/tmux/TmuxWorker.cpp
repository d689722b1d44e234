#include "tmux/TmuxWorker.h"

#include "ssh/SSHCancellation.h"
#include "ssh/SSHCommandError.h"
#include "ssh/SSHCommandExecution.h"
#include "ssh/SSHCommandLimitReached.h"
#include "ssh/SSHConnectionError.h"
#include "tmux/TmuxManagerError.h"

TmuxWorker::TmuxWorker(Setup setup, std::shared_ptr<SSHCancellation> cancellation)
    : m_setup(std::move(setup))
    , m_cancellation(std::move(cancellation))
    , m_thread([this] { run(); })
{
}

TmuxWorker::~TmuxWorker()
{
    m_cancellation->cancel();
    m_thread.join();
}

void TmuxWorker::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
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
    disconnect();
}

std::optional<TmuxWorker::Job> TmuxWorker::nextJob()
{
    m_cancellation->waitUntil([this] {
        std::lock_guard lock(m_mutex);
        return !m_jobs.empty();
    });
    if (m_cancellation->isCancelled())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

void TmuxWorker::ensureConnected()
{
    if (m_clients.client && !SSHCommandExecution::isIdleSessionAlive(m_clients.client->session()))
        disconnect();
    if (m_clients.client)
        return;
    m_clients = SSHClientConnector::connect(m_setup.host, m_setup.jumpHost, m_setup.onFirstContactHostKey,
                                            m_cancellation);
}

QString TmuxWorker::execute(const QString &command)
{
    ensureConnected();
    try {
        return QString::fromUtf8(SSHCommandExecution::run(m_clients.client->session(), command, *m_cancellation,
                                                          m_setup.commandTimeLimit));
    } catch (const SSHCommandError &) {
        throw;
    } catch (const SSHCommandLimitReached &limit) {
        if (limit.limit() == SSHCommandLimitReached::Limit::Output)
            throw TmuxManagerError(TmuxManagerError::Kind::tooMuchOutput);
        disconnect();
        throw TmuxManagerError::noAnswer(m_setup.commandTimeLimit);
    } catch (...) {
        const SSHConnectionError mapped = SSHConnectionError::from(std::current_exception());
        if (mapped.isConnectionLost())
            disconnect();
        throw mapped;
    }
}

void TmuxWorker::disconnect()
{
    SSHClientConnector::Clients clients = std::move(m_clients);
    m_clients = {};
    m_tmuxLocation.reset();
    if (clients.client)
        clients.client->close();
    if (clients.jumpClient)
        clients.jumpClient->close();
}
