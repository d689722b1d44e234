#include "ssh/SSHConnectionError.h"
#include "ssh/SSHSessionFailure.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <libssh/libssh.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port whose kernel completes the TCP handshake but where nobody
// ever speaks: an SSH server that does not answer.
class SilentListener
{
public:
    SilentListener()
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    unsigned port() const { return m_port; }

private:
    int m_fd;
    unsigned m_port = 0;
};

} // namespace

TEST(SSHSessionFailure, ServerThatNeverAnswersIsATimeOut)
{
    SilentListener server;
    ssh_session session = ssh_new();
    const int off = 0;
    const long oneSecond = 1;
    ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &off);
    ssh_options_set(session, SSH_OPTIONS_HOST, "127.0.0.1");
    const unsigned port = server.port();
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &oneSecond);
    ASSERT_NE(ssh_connect(session), SSH_OK);

    std::exception_ptr failure;
    try {
        SSHSessionFailure::raise(session);
    } catch (...) {
        failure = std::current_exception();
    }
    ssh_free(session);
    EXPECT_EQ(SSHConnectionError::from(failure).kind(), SSHConnectionError::Kind::TimedOut);
}
