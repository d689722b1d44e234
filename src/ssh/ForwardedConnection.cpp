#include "ssh/ForwardedConnection.h"

#include "ssh/SSHChannelRefusal.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHSessionFailure.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

// Bytes held per direction before that direction's source is no longer read.
constexpr qsizetype bufferLimit = 256 * 1024;
// The most handed to the channel in one write and taken from it in one
// read: about one SSH packet.
constexpr qsizetype chunkSize = 32 * 1024;
// The receive window the channel is kept near while the local side keeps
// up. On its own libssh keeps it between 640,000 and 1,280,000 bytes, so the
// server stalls as soon as this thread falls a millisecond or two behind;
// OpenSSH offers 2 MiB. libssh widens the window to what one read asks for,
// so a read of this size into an empty buffer now and then (once half of it
// has come in) keeps it wide without a window message per packet. The
// buffer keeps that allocation for the connection's life.
constexpr qsizetype receiveWindow = 4 * 1024 * 1024;

std::exception_ptr sessionFailure(ssh_session session)
{
    try {
        SSHSessionFailure::raise(session);
    } catch (...) {
        return std::current_exception();
    }
}

// What a failed channel open amounts to: the server's refusal while the
// session stands, the session's failure once it has fallen.
std::exception_ptr openFailure(ssh_session session)
{
    if (!ssh_is_connected(session))
        return sessionFailure(session);
    try {
        SSHChannelRefusal::raise(session);
    } catch (...) {
        return std::current_exception();
    }
}

// The socket's peer as the channel request names it; 127.0.0.1 port 0 when
// it has no IP address.
std::pair<QByteArray, int> peerOf(int socket)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN] = {};
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        if (address.ss_family == AF_INET) {
            const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
            if (::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text))
                return {text, ntohs(v4.sin_port)};
        } else if (address.ss_family == AF_INET6) {
            const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
            if (::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text))
                return {text, ntohs(v6.sin6_port)};
        }
    }
    return {"127.0.0.1", 0};
}

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

ForwardedConnection::ForwardedConnection(int socket, ssh_session session, const ssh_counter_struct &socketCounter,
                                         const QString &remoteHost, qint64 remotePort)
    : m_socket(socket)
    , m_session(session)
    , m_socketCounter(&socketCounter)
    , m_channel(ssh_channel_new(session))
    , m_remoteHost(remoteHost.toUtf8())
    , m_remotePort(int(remotePort))
    , m_openingDeadline(std::chrono::steady_clock::now() + SSHClient::timeout)
    , m_windowLeft(receiveWindow)
{
    std::tie(m_originatorHost, m_originatorPort) = peerOf(socket);
    if (!m_channel)
        fail(sessionFailure(session));
}

ForwardedConnection::~ForwardedConnection()
{
    if (m_channel) {
        // Errors of the goodbye are of no use to anyone.
        if (m_open)
            ssh_channel_close(m_channel);
        ssh_channel_free(m_channel);
    }
    ::close(m_socket);
}

void ForwardedConnection::fail(std::exception_ptr failure)
{
    m_failure = std::move(failure);
    m_done = true;
}

void ForwardedConnection::failLocally(int error)
{
    // A reset or a broken pipe on the local socket is the client's own
    // doing: it closed the connection with bytes still unread (ssh-keyscan
    // does, once it has the key), or it ended. Nothing failed to forward,
    // so it ends as the client's end of input would, without a report;
    // told as a failure it read as a lost SSH session.
    if (error == ECONNRESET || error == EPIPE) {
        m_done = true;
        return;
    }
    fail(std::make_exception_ptr(std::system_error(error, std::generic_category())));
}

short ForwardedConnection::pollEvents() const
{
    short events = 0;
    if (m_open && !m_localEnded && m_toRemote.size() < bufferLimit)
        events |= POLLIN;
    if (!m_toLocal.isEmpty())
        events |= POLLOUT;
    return events;
}

void ForwardedConnection::socketReady(short revents)
{
    if (revents & (POLLIN | POLLHUP | POLLERR))
        m_socketReadable = true;
}

bool ForwardedConnection::canMoveWithoutWaiting() const
{
    if (!m_open || m_done)
        return false;
    // The server widened the window after the last write stopped at it: the
    // message was taken in by some other read of the session, and nothing
    // may come on any socket to wake the loop for it.
    if (m_waitingForWindow && ssh_channel_window_size(m_channel) > 0)
        return true;
    return !m_remoteEnded && m_toLocal.size() < bufferLimit && ssh_channel_poll(m_channel, 0) != 0;
}

bool ForwardedConnection::pump(Moved &moved)
{
    if (m_done)
        return false;
    if (!m_open)
        return advanceOpening();
    bool changed = readLocal();
    if (!m_done)
        changed = writeChannel(moved) || changed;
    if (!m_done)
        changed = readChannel() || changed;
    if (!m_done)
        changed = writeLocal(moved) || changed;
    if (!m_done)
        changed = passOnEnds() || changed;
    return changed || m_done;
}

std::optional<std::chrono::steady_clock::time_point> ForwardedConnection::openingDeadline() const
{
    if (m_open || m_done)
        return std::nullopt;
    return m_openingDeadline;
}

bool ForwardedConnection::advanceOpening()
{
    const int result = ssh_channel_open_forward(m_channel, m_remoteHost.constData(), m_remotePort,
                                                m_originatorHost.constData(), m_originatorPort);
    if (result == SSH_AGAIN) {
        if (std::chrono::steady_clock::now() < m_openingDeadline)
            return false;
        const QString destination = QString::fromUtf8(m_remoteHost) + u':' + QString::number(m_remotePort);
        fail(std::make_exception_ptr(SSHConnectionError::forwardNotAnswered(destination)));
        return true;
    }
    if (result == SSH_OK) {
        m_open = true;
        return true;
    }
    fail(openFailure(m_session));
    return true;
}

bool ForwardedConnection::readLocal()
{
    bool changed = false;
    while (!m_localEnded && m_socketReadable && m_toRemote.size() < bufferLimit) {
        int error = 0;
        const ssize_t count = m_toRemote.fill(bufferLimit - m_toRemote.size(), [&](char *into, qsizetype room) {
            const ssize_t received = ::recv(m_socket, into, size_t(room), MSG_DONTWAIT);
            error = errno;
            return received;
        });
        if (count > 0) {
            changed = true;
        } else if (count == 0) {
            m_localEnded = true;
            return true;
        } else if (wouldBlock(error)) {
            m_socketReadable = false;
        } else if (error != EINTR) {
            failLocally(error);
            return true;
        }
    }
    return changed;
}

bool ForwardedConnection::writeChannel(Moved &moved)
{
    bool changed = false;
    while (!m_toRemote.isEmpty() && !ssh_channel_is_closed(m_channel)) {
        const qsizetype window = ssh_channel_window_size(m_channel);
        m_waitingForWindow = window == 0;
        if (window == 0)
            break;
        const qsizetype length = std::min({m_toRemote.size(), window, chunkSize});
        const int written = ssh_channel_write(m_channel, m_toRemote.data(), uint32_t(length));
        if (written == SSH_ERROR) {
            fail(sessionFailure(m_session));
            return true;
        }
        if (written <= 0)
            break;
        m_toRemote.consume(written);
        moved.localToRemote += quint64(written);
        changed = true;
    }
    return changed;
}

qsizetype ForwardedConnection::channelReadSize()
{
    if (m_toLocal.isEmpty() && m_windowLeft <= receiveWindow / 2) {
        m_windowLeft = receiveWindow;
        return receiveWindow;
    }
    return std::min(chunkSize, bufferLimit - m_toLocal.size());
}

bool ForwardedConnection::readChannel()
{
    bool changed = false;
    const uint64_t socketBytesAtStart = m_socketCounter->in_bytes;
    while (!m_remoteEnded && m_toLocal.size() < bufferLimit) {
        const uint64_t socketBytesBefore = m_socketCounter->in_bytes;
        // Takes what the session has for the channel without waiting for
        // more: at most one read of the session's socket.
        const int count = m_toLocal.fill(channelReadSize(), [this](char *into, qsizetype room) {
            return ssh_channel_read_timeout(m_channel, into, uint32_t(room), 0, 0);
        });
        if (count > 0) {
            m_windowLeft -= count;
            changed = true;
        } else if (ssh_channel_is_eof(m_channel)
                   || (count == SSH_ERROR && ssh_is_connected(m_session) && ssh_channel_is_closed(m_channel))) {
            // The server ended its side (or closed the channel outright).
            m_remoteEnded = true;
            return true;
        } else if (count == SSH_ERROR) {
            fail(sessionFailure(m_session));
            return true;
        } else if (m_socketCounter->in_bytes == socketBytesBefore
                   || m_socketCounter->in_bytes - socketBytesAtStart > uint64_t(bufferLimit)) {
            // The session's socket had nothing more, or what it had went to
            // other channels, whose connections get their turn now.
            break;
        }
        // Otherwise the read took in part of a packet (libssh reads its
        // socket a few KiB at a time): the rest is likely there already,
        // and reading on spares the poll loop a round per piece and the
        // local side a write per packet.
    }
    return changed;
}

bool ForwardedConnection::writeLocal(Moved &moved)
{
    bool changed = false;
    while (!m_toLocal.isEmpty()) {
        const ssize_t sent =
            ::send(m_socket, m_toLocal.data(), size_t(m_toLocal.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            m_toLocal.consume(sent);
            moved.remoteToLocal += quint64(sent);
            changed = true;
        } else if (sent < 0 && wouldBlock(errno)) {
            break;
        } else if (sent < 0 && errno != EINTR) {
            failLocally(errno);
            return true;
        }
    }
    return changed;
}

bool ForwardedConnection::passOnEnds()
{
    bool changed = false;
    const bool channelClosed = ssh_channel_is_closed(m_channel);
    if (m_localEnded && m_toRemote.isEmpty() && !m_eofSent) {
        if (!channelClosed)
            ssh_channel_send_eof(m_channel);
        m_eofSent = true;
        changed = true;
    }
    if (m_remoteEnded && m_toLocal.isEmpty() && !m_localShutDown) {
        ::shutdown(m_socket, SHUT_WR);
        m_localShutDown = true;
        changed = true;
    }
    // Both directions ended; or the server closed the channel, which takes
    // nothing more, once everything it sent has been delivered.
    if ((m_eofSent && m_localShutDown) || (channelClosed && m_localShutDown)) {
        m_done = true;
        changed = true;
    }
    return changed;
}
