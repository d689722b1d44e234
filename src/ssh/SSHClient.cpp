#include "ssh/SSHClient.h"

#include "ssh/SSHAuthenticationMethod.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHSessionFailure.h"
#include "ssh/TOFUHostKeyValidator.h"
#include "ssh/TcpDialer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace {

// Whether fd is still open and refers to the same socket as reference.
bool isSameSocket(int fd, int reference)
{
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::fstat(reference, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

SSHClient::SSHClient(int socketFd, std::shared_ptr<SSHCancellation> cancellation)
    : m_socket(socketFd)
    , m_librarySocket(::fcntl(socketFd, F_DUPFD_CLOEXEC, 0))
    , m_session(ssh_new())
    , m_cancellation(std::move(cancellation))
{
    m_cancellation->registerSocket(m_socket);
    if (m_librarySocket < 0 || !m_session) {
        const int error = errno;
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
}

void SSHClient::handshake(const SSHAuthenticationMethod &method, const TOFUHostKeyValidator &validator)
{
    if (ssh_connect(m_session) != SSH_OK)
        SSHSessionFailure::raise(m_session);
    validator.validate(m_session, m_cancellation);
    m_cancellation->throwIfCancelled();
    method.authenticate(m_session);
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
    // closed only while it still names our socket (only we hold m_socket, so
    // no other descriptor can refer to it).
    if (m_librarySocket >= 0 && isSameSocket(m_librarySocket, m_socket))
        ::close(m_librarySocket);
    m_librarySocket = -1;
    m_cancellation->unregisterSocket(m_socket);
    ::close(m_socket);
    m_socket = -1;
}
