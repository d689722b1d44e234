#include "ssh/SSHClient.h"

#include "ssh/SSHAuthenticationMethod.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHErrorLog.h"
#include "ssh/SSHSessionFailure.h"
#include "ssh/SSHSessionWait.h"
#include "ssh/TOFUHostKeyValidator.h"
#include "ssh/SSHVersionExchange.h"
#include "ssh/SocketHangUp.h"
#include "ssh/TcpDialer.h"

#include <libssh/server.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <system_error>

namespace {

// libssh keeps every channel open and request that a server makes of its
// own accord in a queue until it is read, which nothing here does: a server
// could fill memory with them. Answered with 1, libssh refuses each at once
// (a channel open as administratively prohibited) and lets it go.
int refuseUnasked(ssh_session, ssh_message, void *)
{
    return 1;
}

} // namespace

std::optional<SSHClient::SocketIdentity> SSHClient::identityOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return SocketIdentity{status.st_dev, status.st_ino};
}

SSHClient::SSHClient(int socketFd, std::shared_ptr<SSHCancellation> cancellation)
    : m_socket(socketFd)
    , m_session(ssh_new())
    , m_cancellation(std::move(cancellation))
{
    m_cancellation->registerSocket(m_socket);
    int pair[2];
    const bool paired = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0;
    const int error = errno;
    if (paired) {
        m_librarySocket = pair[0];
        m_relaySocket = pair[1];
        m_librarySocketIdentity = identityOf(m_librarySocket);
    }
    if (!paired || !m_session) {
        close();
        throw std::system_error(error, std::generic_category(), "Could not set up an SSH session");
    }
}

SSHClient::~SSHClient()
{
    close();
}

std::unique_ptr<SSHClient> SSHClient::dial(const QString &address, qint64 port, const SSHAuthenticationMethod &method,
                                           const TOFUHostKeyValidator &validator,
                                           const std::shared_ptr<SSHCancellation> &cancellation)
{
    const int socketFd = TcpDialer::connect(address, port, cancellation, timeout);
    return open(socketFd, address, method, validator, cancellation);
}

std::unique_ptr<SSHClient> SSHClient::open(int socketFd, const QString &address, const SSHAuthenticationMethod &method,
                                           const TOFUHostKeyValidator &validator,
                                           const std::shared_ptr<SSHCancellation> &cancellation)
{
    std::unique_ptr<SSHClient> client(new SSHClient(socketFd, cancellation));
    try {
        client->configure(address, method.username());
        client->handshake(method, validator);
    } catch (...) {
        client->close();
        // A failure caused by cancelling (a socket shut down under a blocked
        // call) is reported as what it is.
        cancellation->throwIfCancelled();
        throw;
    }
    return client;
}

void SSHClient::configure(const QString &address, const QString &username)
{
    const int no = 0;
    const long timeoutSeconds = timeout.count();
    const char *nowhere = "/dev/null";
    ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(m_session, SSH_OPTIONS_FD, &m_librarySocket);
    ssh_options_set(m_session, SSH_OPTIONS_HOST, address.toUtf8().constData());
    // After the host: a host text of the form user@name must not change the user.
    ssh_options_set(m_session, SSH_OPTIONS_USER, username.toUtf8().constData());
    ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS, nowhere);
    ssh_options_set(m_session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, nowhere);
    ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeoutSeconds);
    // libssh's own offer without SHA-1, then SHA-1 last, as OpenSSH's client
    // offers it: older servers that know no other MAC still sign in, and
    // every server that knows a SHA-2 one agrees on that.
    const char *macs = "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha2-256,hmac-sha2-512,"
                       "hmac-sha1-etm@openssh.com,hmac-sha1";
    ssh_options_set(m_session, SSH_OPTIONS_HMAC_C_S, macs);
    ssh_options_set(m_session, SSH_OPTIONS_HMAC_S_C, macs);
    // No channel is ever accepted from the server: forwards from its side,
    // X11 and the agent are not offered.
    ssh_set_message_callback(m_session, &refuseUnasked, nullptr);
}

void SSHClient::handshake(const SSHAuthenticationMethod &method, const TOFUHostKeyValidator &validator)
{
    const auto deadline = SSHVersionExchange::Clock::now() + timeout;
    SSHVersionExchange::sendClientVersion(m_session, m_relaySocket, m_socket, *m_cancellation, deadline);
    SSHVersionExchange::skipServerPreamble(m_socket, *m_cancellation, deadline);
    handOverServerSocket();
    exchangeKeys();
    validator.validate(m_session, m_cancellation);
    m_cancellation->throwIfCancelled();
    SSHSessionWait wait(m_session, m_socket, *m_cancellation, timeout);
    method.authenticate(m_session, wait);
    m_signInMessage = wait.signInMessage();
}

void SSHClient::exchangeKeys()
{
    using Clock = SSHVersionExchange::Clock;
    const auto started = Clock::now();
    const SSHErrorLog errors;
    if (ssh_connect(m_session) == SSH_OK)
        return;
    // The server's version line has begun to come, so a failure that took
    // libssh's whole time-out is a server too slow to finish, not one that
    // never answered. (libssh tells a time-out only by its message text.)
    if (Clock::now() - started >= timeout && !m_cancellation->isCancelled())
        throw SSHConnectionError(SSHConnectionError::Kind::AnsweredTooSlowly);
    SSHSessionFailure::raiseKeyExchangeFailure(m_session, SocketHangUp::hasHungUp(m_socket), errors.errors());
}

void SSHClient::handOverServerSocket()
{
    // Atomic: the number never names anything else in between.
    if (::dup3(m_socket, m_librarySocket, O_CLOEXEC) < 0)
        throw std::system_error(errno, std::generic_category(), "Could not hand the connection to the SSH session");
    m_librarySocketIdentity = identityOf(m_socket);
    ::close(m_relaySocket);
    m_relaySocket = -1;
}

int SSHClient::pollFd() const
{
    return ssh_get_fd(m_session);
}

void SSHClient::close()
{
    if (m_session) {
        ssh_disconnect(m_session);
        ssh_free(m_session);
        m_session = nullptr;
    }
    releaseSockets();
}

void SSHClient::releaseSockets()
{
    if (m_socket < 0)
        return;
    // libssh closes its descriptor after a socket error but not after a
    // normal disconnect. The number may have been reused since, so it is
    // closed only while it still names the socket it was given (only this
    // client holds that socket, so no other descriptor can refer to it).
    if (m_librarySocket >= 0 && identityOf(m_librarySocket) == m_librarySocketIdentity)
        ::close(m_librarySocket);
    m_librarySocket = -1;
    if (m_relaySocket >= 0)
        ::close(m_relaySocket);
    m_relaySocket = -1;
    m_cancellation->unregisterSocket(m_socket);
    ::close(m_socket);
    m_socket = -1;
}
