/*
 * Checks that libssh failures map to the right SSHConnectionError kinds. The first test signs in
 * to a LibsshServerPeer that accepts channels but never answers requests on them, so running a
 * command fails after the one-second time-out and must map to AnsweredTooSlowly. The second
 * connects to a listener that accepts TCP but never speaks, so ssh_connect fails and
 * SSHSessionFailure::raise must throw something that maps to TimedOut. Each test catches into an
 * exception_ptr so the session can be freed before the mapping is checked.
 */
#include "ssh/SSHCancellation.h"
#include "ssh/SSHCommandExecution.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHSessionFailure.h"
#include "support/LibsshServerPeer.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <libssh/libssh.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A loopback port whose kernel completes the TCP handshake but where nobody
// ever speaks: an SSH server that does not answer.
class SilentListener
{
public:
    SilentListener()
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // The zeroed address leaves port 0, so bind lets the kernel pick a free loopback port,
        // which getsockname then reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        // The port comes back in network byte order.
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    unsigned port() const { return m_port; }

private:
    int m_fd;
    unsigned m_port = 0;
};

// Signs in anyone and opens their channels, but leaves every request on a
// channel unanswered, as a server too loaded to get to it does.
void leaveChannelRequestsUnanswered(ssh_session session)
{
    // ssh_message_get returns null once no further message comes, which ends the loop and the
    // peer's work.
    while (ssh_message message = ssh_message_get(session)) {
        const int type = ssh_message_type(message);
        // Channel requests fall through every branch and get no reply, not even the default
        // failure, so the client is left waiting.
        if (type == SSH_REQUEST_SERVICE)
            ssh_message_service_reply_success(message);
        else if (type == SSH_REQUEST_AUTH)
            ssh_message_auth_reply_success(message, 0);
        else if (type == SSH_REQUEST_CHANNEL_OPEN)
            ssh_message_channel_request_open_reply_accept(message);
        else if (type != SSH_REQUEST_CHANNEL)
            ssh_message_reply_default(message);
        ssh_message_free(message);
    }
}

} // namespace

TEST(SSHSessionFailure, ARequestLeftUnansweredIsATooSlowAnswerWithItsReason)
{
    LibsshServerPeer server(leaveChannelRequestsUnanswered);
    ASSERT_NE(server.port(), 0);
    ssh_session session = ssh_new();
    const int off = 0;
    const long oneSecond = 1;
    const unsigned port = unsigned(server.port());
    // Turning off config processing keeps the user's ssh config from changing the host, port or
    // time-out. The time-out is a long count of seconds.
    ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &off);
    ssh_options_set(session, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    // Pointing known hosts at /dev/null means no stored host keys are read.
    ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &oneSecond);
    ASSERT_EQ(ssh_connect(session), SSH_OK) << ssh_get_error(session);
    // The none method succeeds because the peer replies success to every auth request.
    ASSERT_EQ(ssh_userauth_none(session, nullptr), SSH_AUTH_SUCCESS) << ssh_get_error(session);

    // libssh ends a blocking request whose time-out passed with SSH_AGAIN
    // and no error text of its own.
    std::exception_ptr failure;
    try {
        SSHCancellation cancellation;
        // Opening the channel succeeds because the peer accepts channel opens. The command request
        // that run sends is then never answered, so the one-second time-out ends it.
        SSHCommandExecution::run(SSHCommandExecution::openChannel(session), u"true"_s, cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    // Freed before the assertions, so a failed ASSERT below still leaves no open session.
    ssh_disconnect(session);
    ssh_free(session);
    ASSERT_TRUE(failure);
    const SSHConnectionError mapped = SSHConnectionError::from(failure);
    EXPECT_EQ(mapped.kind(), SSHConnectionError::Kind::AnsweredTooSlowly) << mapped.errorDescription().toStdString();
}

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
    // The TCP handshake completes in the backlog, but no SSH banner arrives within one second, so
    // connect fails.
    ASSERT_NE(ssh_connect(session), SSH_OK);

    std::exception_ptr failure;
    try {
        SSHSessionFailure::raise(session);
    } catch (...) {
        failure = std::current_exception();
    }
    // The session is freed only after raise has been called with its failed state.
    ssh_free(session);
    EXPECT_EQ(SSHConnectionError::from(failure).kind(), SSHConnectionError::Kind::TimedOut);
}
