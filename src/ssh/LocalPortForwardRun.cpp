#include "ssh/LocalPortForwardRun.h"

#include "ssh/ForwardedConnection.h"
#include "ssh/LocalPortForwardError.h"
#include "ssh/LocalPortForwardEvent.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHClientConnector.h"
#include "ssh/SSHJumpClient.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHDisconnectReason.h"
#include "ssh/TcpListener.h"
#include "ssh/TunnelEventRelay.h"
#include "ssh/TunnelFailureMessage.h"

#include <QScopeGuard>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// TCP keepalive on the SSH connection, so that a peer that vanished without
// a word is noticed within about a minute instead of never.
constexpr int keepaliveIdleSeconds = 30;
constexpr int keepaliveIntervalSeconds = 10;
constexpr int keepaliveProbes = 3;

void enableKeepalive(int fd)
{
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &keepaliveIdleSeconds, sizeof keepaliveIdleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &keepaliveIntervalSeconds, sizeof keepaliveIntervalSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &keepaliveProbes, sizeof keepaliveProbes);
}

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

} // namespace

LocalPortForwardRun::LocalPortForwardRun(const Setup &setup, std::shared_ptr<SSHCancellation> cancellation,
                                         TunnelEventRelay &events)
    : m_setup(setup)
    , m_cancellation(std::move(cancellation))
    , m_events(events)
{
}

LocalPortForwardRun::~LocalPortForwardRun()
{
    m_connections.clear();
    m_listener.reset();
    m_client.reset();
}

std::unique_ptr<SSHClient> LocalPortForwardRun::connectClient()
{
    // Always direct: a forward never goes through the host's jump host.
    Host direct = m_setup.host;
    direct.jumpHostID.reset();
    auto client = SSHClientConnector::connect(direct, std::nullopt, m_setup.onFirstContactHostKey, m_cancellation)
                      .client;
    // The poll loop below serves every channel of the session at once.
    ssh_set_blocking(client->session(), 0);
    ssh_set_counters(client->session(), &m_socketCounter, nullptr);
    enableKeepalive(client->pollFd());
    return client;
}

LocalPortForwardRuntimeInfo LocalPortForwardRun::open()
{
    const LocalPortForwardConfiguration &configuration = m_setup.configuration;
    m_client = connectClient();
    try {
        m_listener = std::make_unique<TcpListener>(configuration.localBindHost, configuration.localPort);
    } catch (...) {
        const auto error = std::current_exception();
        m_client.reset();
        throw LocalPortForwardError::bindFailure(error, configuration.localBindHost, configuration.localPort);
    }
    // A stop that came while connecting leaves nothing running.
    m_cancellation->throwIfCancelled();
    const qint64 boundPort = m_listener->boundPort();
    return {configuration.localBindHost, boundPort > 0 ? boundPort : configuration.localPort,
            configuration.remoteHost, configuration.remotePort};
}

void LocalPortForwardRun::serve()
{
    while (serveSession()) {
        // A stop shuts the session's socket down (the flag is set first):
        // that drop is no reason to reconnect, nor to say so.
        if (m_cancellation->isCancelled())
            return;
        const QString reason = dropReason();
        m_events.send(LocalPortForwardEvent::reconnecting({0, m_setup.reconnection.attempts, reason, {}}));
        // The connections end with the session that carried them.
        m_connections.clear();
        m_client.reset();
        if (!reconnect(reason))
            return;
        m_events.sendReconnected();
    }
}

QString LocalPortForwardRun::dropReason() const
{
    if (const std::optional<QString> reason = SSHDisconnectReason::of(m_client->session()))
        return SSHConnectionError::disconnectedByServer(*reason).errorDescription();
    return u"The server closed the SSH connection, or the network dropped it."_s;
}

bool LocalPortForwardRun::sessionDropped() const
{
    const ssh_session session = m_client->session();
    return m_transportFailed || !ssh_is_connected(session)
        || (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR));
}

int LocalPortForwardRun::pollTimeout() const
{
    std::optional<Clock::time_point> due = m_events.bytesDue();
    for (const auto &connection : m_connections) {
        if (connection->canMoveWithoutWaiting())
            return 0;
        if (const auto deadline = connection->openingDeadline())
            due = due ? std::min(*due, *deadline) : *deadline;
    }
    return due ? millisecondsUntil(*due) : -1;
}

bool LocalPortForwardRun::serveSession()
{
    m_transportFailed = false;
    const ssh_session session = m_client->session();
    // Lets the library take in and send out on the session's socket when it
    // is ready, also while no channel is open (to notice a drop).
    const std::unique_ptr<ssh_event_struct, void (*)(ssh_event)> transport(ssh_event_new(), &ssh_event_free);
    ssh_event_add_session(transport.get(), session);
    const auto detach = qScopeGuard([&] { ssh_event_remove_session(transport.get(), session); });
    std::vector<pollfd> fds;
    while (!m_cancellation->isCancelled()) {
        pumpConnections();
        if (sessionDropped())
            return true;

        fds.clear();
        fds.push_back({m_cancellation->wakeupFd(), POLLIN, 0});
        // The library's own wishes: it always reads, and writes while output waits.
        const short sessionEvents = POLLIN | ((ssh_get_poll_flags(session) & SSH_WRITE_PENDING) ? POLLOUT : 0);
        fds.push_back({m_client->pollFd(), sessionEvents, 0});
        for (const int socket : m_listener->sockets())
            fds.push_back({socket, POLLIN, 0});
        for (const auto &connection : m_connections) {
            // A socket we want nothing from is left out (fd -1): poll reports
            // a hang-up or an error even when no event was asked for, and a
            // client that went away while its bytes wait for the server's
            // window would wake the loop at once, over and over.
            const short events = connection->pollEvents();
            fds.push_back({events ? connection->socket() : -1, events, 0});
        }

        if (::poll(fds.data(), nfds_t(fds.size()), pollTimeout()) < 0 && errno != EINTR)
            return false;

        if (fds[1].revents && ssh_event_dopoll(transport.get(), 0) == SSH_ERROR)
            m_transportFailed = true;
        std::size_t index = 2;
        for (const int socket : m_listener->sockets()) {
            if (fds[index++].revents)
                acceptConnections(socket);
        }
        // Connections accepted just now were not polled; they follow in order.
        for (auto it = m_connections.begin(); it != m_connections.end() && index < fds.size(); ++it, ++index) {
            if (fds[index].revents)
                (*it)->socketReady(fds[index].revents);
        }
        m_events.sendBytesIfDue();
    }
    return false;
}

void LocalPortForwardRun::acceptConnections(int listeningSocket)
{
    const LocalPortForwardConfiguration &configuration = m_setup.configuration;
    for (int socket; (socket = TcpListener::accept(listeningSocket)) >= 0;)
        m_connections.push_back(std::make_unique<ForwardedConnection>(
            socket, m_client->session(), m_socketCounter, configuration.remoteHost, configuration.remotePort));
}

void LocalPortForwardRun::pumpConnections()
{
    for (bool changed = true; changed && !m_cancellation->isCancelled();) {
        changed = false;
        ForwardedConnection::Moved moved;
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            const bool wasOpen = (*it)->isOpen();
            changed = (*it)->pump(moved) || changed;
            if (!wasOpen && (*it)->isOpen())
                m_events.connectionOpened();
            if (!(*it)->isDone()) {
                ++it;
                continue;
            }
            // A stop shuts the session's socket down under connections that
            // may be moving bytes (the flag is set first): they end with the
            // forward, they did not fail.
            const auto failure = (*it)->failure();
            if (failure && !m_cancellation->isCancelled()) {
                m_events.addBytes(moved.localToRemote, moved.remoteToLocal);
                moved = {};
                m_events.sendConnectionFailed(tunnelFailureMessage(failure));
            }
            it = m_connections.erase(it);
        }
        m_events.addBytes(moved.localToRemote, moved.remoteToLocal);
    }
}

bool LocalPortForwardRun::reconnect(const QString &dropReason)
{
    const LocalPortForwardReconnection &limits = m_setup.reconnection;
    Clock::duration delay = limits.firstDelay;
    QString lastFailure;
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) {
            if (!waitRefusingConnections(Clock::now() + delay))
                return false;
            delay = std::min<Clock::duration>(delay * 2, limits.maxDelay);
        }
        try {
            m_client = connectClient();
            return true;
        } catch (const SSHConnectionError &error) {
            if (m_cancellation->isCancelled())
                return false;
            lastFailure = error.errorDescription();
            if (error.isPermanentFailure()) {
                m_events.send(LocalPortForwardEvent::failed(lastFailure));
                return false;
            }
        }
        if (attempt >= limits.attempts) {
            m_events.send(LocalPortForwardEvent::failed(
                u"The SSH connection dropped, and %1 attempts to connect again failed. The last one: %2"_s
                    .arg(attempt)
                    .arg(lastFailure)));
            return false;
        }
        m_events.send(LocalPortForwardEvent::reconnecting({attempt, limits.attempts, dropReason, lastFailure}));
    }
}

bool LocalPortForwardRun::waitRefusingConnections(Clock::time_point deadline)
{
    // Why the connection is down is the tunnel's own news, told once.
    const QString notConnected = u"Not forwarded: the SSH connection is down and is being made again."_s;
    std::vector<pollfd> fds;
    while (!m_cancellation->isCancelled() && Clock::now() < deadline) {
        fds.clear();
        fds.push_back({m_cancellation->wakeupFd(), POLLIN, 0});
        for (const int socket : m_listener->sockets())
            fds.push_back({socket, POLLIN, 0});
        ::poll(fds.data(), nfds_t(fds.size()), millisecondsUntil(deadline));
        for (std::size_t index = 1; index < fds.size(); ++index) {
            if (!fds[index].revents)
                continue;
            for (int socket; (socket = TcpListener::accept(fds[index].fd)) >= 0;) {
                ::close(socket);
                m_events.sendConnectionFailed(notConnected);
            }
        }
    }
    return !m_cancellation->isCancelled();
}
