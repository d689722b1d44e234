/*
 * Runs the jump host's SSH session on a thread of its own and hands the caller a socket that leads
 * through it. connect starts the thread and waits in awaitThread until signing in has succeeded or
 * failed. openForward then posts a host and port, and the thread opens a direct-tcpip channel,
 * publishes one end of a socket pair and pumps bytes with ChannelBridge until stopped. Caller and
 * thread share fields under m_mutex, wake each other through the cancellation's notify, and pass a
 * failure across in m_failure, which the waiting side rethrows.
 */
#include "ssh/SSHJumpClient.h"

#include "ssh/SSHCancellation.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHChannelRefusal.h"
#include "ssh/SSHSessionFailure.h"

#include <QByteArray>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace {

// Bytes from the channel waiting for the target's session; beyond this the
// channel is not read, so the jump host's flow control holds the sender.
constexpr qsizetype maxBufferedForTarget = 1 << 20;
constexpr int chunkSize = 32 * 1024;

ssh_channel openChannel(ssh_session session, const QString &host, qint64 port)
{
    // Checked before the cast to int, so a port such as 70000 throws here instead of reaching the
    // jump host as some other number.
    if (port < 1 || port > 65535)
        throw std::out_of_range("Port " + std::to_string(port) + " is not a valid TCP port.");
    ssh_channel channel = ssh_channel_new(session);
    if (!channel)
        SSHSessionFailure::raise(session);
    const int opened = ssh_channel_open_forward(channel, host.toUtf8().constData(), int(port), "127.0.0.1", 0);
    if (opened == SSH_OK)
        return channel;
    // Freed before raising so a failed open leaves nothing behind; an unfinished call or a lost
    // connection counts as the session's failure, anything else as the jump host refusing the
    // channel.
    ssh_channel_free(channel);
    if (opened == SSH_AGAIN || !ssh_is_connected(session))
        SSHSessionFailure::raiseForCall(session, opened);
    SSHChannelRefusal::raise(session);
}

// Moves bytes between a direct-tcpip channel and the local end of the
// target's socket pair until either side ends or stopFds become readable.
class ChannelBridge
{
public:
    ChannelBridge(ssh_session session, ssh_channel channel, int local)
        : m_session(session)
        , m_channel(channel)
        , m_local(local)
    {
    }

    void run(int stopFd, int cancelFd)
    {
        // Each pass first drains the channel into m_toLocal, then sends what the local end will
        // take; partial progress keeps the loop going, and only a real error ends it.
        while (readChannel() && flushToLocal()) {
            if (m_toLocal.isEmpty() && (ssh_channel_is_eof(m_channel) || ssh_channel_is_closed(m_channel)))
                return; // closing the local end tells the target
            // The session's fd is polled only below the limit, so a full buffer stops reads and
            // the data waits at the jump host; POLLOUT is asked for only when bytes wait, or poll
            // would return at once.
            pollfd fds[] = {
                {m_local, short(POLLIN | (m_toLocal.isEmpty() ? 0 : POLLOUT)), 0},
                {ssh_get_fd(m_session), short(m_toLocal.size() < maxBufferedForTarget ? POLLIN : 0), 0},
                {stopFd, POLLIN, 0},
                {cancelFd, POLLIN, 0},
            };
            // No timeout; an EINTR just starts another pass.
            if (::poll(fds, 4, -1) < 0 && errno != EINTR)
                return;
            // The target's last bytes (its goodbye) go out before a stop.
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !forwardFromLocal())
                return;
            if (fds[2].revents || fds[3].revents)
                return;
        }
    }

private:
    // Reads what the channel has, up to the buffer limit; false on a failed
    // session.
    bool readChannel()
    {
        char chunk[chunkSize];
        // The limit is checked before each read, so the buffer can overshoot by up to one chunk
        // less a byte: at 1 MiB minus 1 byte, another 32 KiB read is still appended.
        while (m_toLocal.size() < maxBufferedForTarget) {
            const int count = ssh_channel_read_nonblocking(m_channel, chunk, sizeof chunk, 0);
            if (count == SSH_ERROR)
                return false;
            if (count <= 0) // nothing yet, or SSH_EOF
                return true;
            m_toLocal.append(chunk, count);
        }
        return true;
    }

    bool flushToLocal()
    {
        if (m_toLocal.isEmpty())
            return true;
        // Non-blocking so a slow target cannot stall the channel side, and MSG_NOSIGNAL so a
        // closed target end gives EPIPE, not a signal; a partial send keeps the rest for the next
        // pass.
        const ssize_t sent = ::send(m_local, m_toLocal.constData(), size_t(m_toLocal.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0)
            m_toLocal.remove(0, sent);
        return sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }

    // False once the target's end is closed or the channel cannot be written.
    bool forwardFromLocal()
    {
        char chunk[chunkSize];
        const ssize_t count = ::recv(m_local, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count > 0)
            return ssh_channel_write(m_channel, chunk, uint32_t(count)) == count;
        if (count == 0) {
            // The target closed its end: the jump host is told no more data comes, and the bridge
            // stops.
            ssh_channel_send_eof(m_channel);
            return false;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }

    // Borrowed: serveForward owns the session, channel and socket end and releases them after run
    // returns.
    ssh_session m_session;
    ssh_channel m_channel;
    int m_local;
    QByteArray m_toLocal;
};

} // namespace

SSHJumpClient::SSHJumpClient(std::shared_ptr<SSHCancellation> cancellation)
    : m_cancellation(std::move(cancellation))
{
}

SSHJumpClient::~SSHJumpClient()
{
    close();
    // close has joined the thread, so nothing can still publish a socket; one that openForward
    // never took is closed here.
    if (m_forwardSocket >= 0)
        ::close(m_forwardSocket);
}

std::unique_ptr<SSHJumpClient> SSHJumpClient::connect(const QString &address, qint64 port,
                                                      SSHAuthenticationMethod method, TOFUHostKeyValidator validator,
                                                      std::shared_ptr<SSHCancellation> cancellation)
{
    // Raw new because the constructor is private. The thread keeps a raw pointer, valid because
    // the destructor joins it before the object goes.
    std::unique_ptr<SSHJumpClient> client(new SSHJumpClient(std::move(cancellation)));
    SSHJumpClient *self = client.get();
    client->m_thread
        = std::thread([self, address, port, method = std::move(method), validator = std::move(validator)]() mutable {
              self->run(address, port, std::move(method), validator);
          });
    client->awaitThread([self] { return self->m_connected; });
    return client;
}

int SSHJumpClient::openForward(const QString &host, qint64 port)
{
    {
        std::lock_guard lock(m_mutex);
        m_forwardRequest = {host, port};
    }
    m_cancellation->notify();
    awaitThread([this] { return m_forwardSocket >= 0; });
    std::lock_guard lock(m_mutex);
    // Reset to -1 so the destructor leaves alone the socket the caller now owns.
    return std::exchange(m_forwardSocket, -1);
}

void SSHJumpClient::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    // m_stop wakes a running bridge's poll; notify wakes serveForward if it still waits for a
    // request.
    m_stop.signal();
    m_cancellation->notify();
    if (m_thread.joinable())
        m_thread.join();
}

void SSHJumpClient::awaitThread(const std::function<bool()> &done)
{
    // done runs with m_mutex held, which is why the callers' predicates read the shared fields
    // without a lock of their own.
    m_cancellation->waitUntil([this, &done] {
        std::lock_guard lock(m_mutex);
        return done() || m_failure;
    });
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_mutex);
        failure = std::exchange(m_failure, nullptr);
    }
    // Taken out so it is rethrown only once; close joins the thread before the rethrow.
    if (failure) {
        close();
        std::rethrow_exception(failure);
    }
    // If the cancellation has fired, that is thrown here instead of returning as if done.
    m_cancellation->throwIfCancelled();
}

void SSHJumpClient::run(const QString &address, qint64 port, SSHAuthenticationMethod method,
                        const TOFUHostKeyValidator &validator)
{
    const std::unique_ptr<SSHClient> client = signIn(address, port, std::move(method), validator);
    {
        std::lock_guard lock(m_mutex);
        // Set even on failure, as false; notify wakes connect's awaitThread, which then finds
        // m_failure.
        m_connected = client != nullptr;
    }
    m_cancellation->notify();
    if (client)
        serveForward(client->session());
}

std::unique_ptr<SSHClient> SSHJumpClient::signIn(const QString &address, qint64 port, SSHAuthenticationMethod method,
                                                 const TOFUHostKeyValidator &validator)
{
    try {
        return SSHClient::dial(address, port, method, validator, m_cancellation);
    } catch (...) {
        std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
    }
    return nullptr;
}

void SSHJumpClient::serveForward(ssh_session session)
{
    std::optional<std::pair<QString, qint64>> request;
    m_cancellation->waitUntil([this, &request] {
        std::lock_guard lock(m_mutex);
        request = m_forwardRequest;
        return request || m_closing;
    });
    {
        std::lock_guard lock(m_mutex);
        // The request was copied under the lock inside the predicate; this catches a close, or a
        // wait that ended through cancellation with no request.
        if (m_closing || !request)
            return;
    }

    ssh_channel channel = nullptr;
    int ends[2] = {-1, -1};
    try {
        channel = openChannel(session, request->first, request->second);
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::system_error(errno, std::generic_category(), "socketpair");
    } catch (...) {
        if (channel)
            ssh_channel_free(channel);
        std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_mutex);
        // No socket is published after a failure, so openForward's awaitThread finds m_failure
        // instead.
        if (!m_failure)
            m_forwardSocket = ends[1];
    }
    m_cancellation->notify();
    if (ends[0] < 0)
        return;
    // Runs until either side ends, close signals m_stop or the cancellation's wakeup fd turns
    // readable; closing ends[0] afterwards shows the target's session an end of stream.
    ChannelBridge(session, channel, ends[0]).run(m_stop.fd(), m_cancellation->wakeupFd());
    ::close(ends[0]);
    ssh_channel_close(channel);
    ssh_channel_free(channel);
}
