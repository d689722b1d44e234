#include "ssh/SSHSessionWait.h"

#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHDisconnectReason.h"
#include "ssh/SSHSessionFailure.h"
#include "ssh/SocketHangUp.h"

#include <poll.h>

namespace {

bool hasEnded(ssh_session session)
{
    return !ssh_is_connected(session) || (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR));
}

// The last sign-in banner the server sent; empty for none.
QString lastBanner(ssh_session session)
{
    char *banner = ssh_get_issue_banner(session);
    if (!banner)
        return {};
    QString text = QString::fromUtf8(banner);
    ssh_string_free_char(banner);
    return text;
}

} // namespace

SSHSessionWait::SSHSessionWait(ssh_session session, int serverSocket, SSHCancellation &cancellation,
                               Clock::duration timeout)
    : m_session(session)
    , m_serverSocket(serverSocket)
    , m_cancellation(cancellation)
    , m_timeout(timeout)
{
    ssh_set_blocking(m_session, 0);
}

SSHSessionWait::~SSHSessionWait()
{
    ssh_set_blocking(m_session, 1);
}

int SSHSessionWait::complete(const std::function<int()> &call, int again) const
{
    const auto deadline = Clock::now() + m_timeout;
    for (;;) {
        const int result = call();
        if (hasEnded(m_session))
            raiseHangUp();
        // libssh refuses some messages (a round of more questions than it
        // takes) with a fatal error but leaves the call pending: nothing
        // the server sends can complete it any more.
        if (result == again && ssh_get_error_code(m_session) == SSH_FATAL)
            raiseRefusal();
        if (result != again)
            return result;
        waitForServer(deadline);
    }
}

void SSHSessionWait::raiseRefusal() const
{
    throw SSHConnectionError::serverMessageRefused(SSHConnectionError::Stage::SignIn,
                                                   QString::fromUtf8(ssh_get_error(m_session)));
}

void SSHSessionWait::sendingCredential()
{
    if (!m_notice)
        m_notice = lastBanner(m_session);
}

QString SSHSessionWait::signInMessage() const
{
    if (!m_notice)
        return {};
    const QString banner = lastBanner(m_session);
    // The same text again counts as the notice: nothing new was said.
    return banner == *m_notice ? QString() : banner;
}

void SSHSessionWait::raiseHangUp() const
{
    m_cancellation.throwIfCancelled();
    if (const std::optional<QString> reason = SSHDisconnectReason::of(m_session))
        throw SSHConnectionError::disconnectedByServer(*reason);
    // Also when the server closed after it: what it sent is the news.
    if (SSHSessionFailure::hasRefusedServerMessage(m_session))
        raiseRefusal();
    if (SocketHangUp::hasHungUp(m_serverSocket)) {
        if (!m_notice)
            throw SSHConnectionError::closedDuringSignIn({}, lastBanner(m_session));
        throw SSHConnectionError::closedDuringSignIn(signInMessage(), *m_notice);
    }
    SSHSessionFailure::raise(m_session);
}

void SSHSessionWait::waitForServer(Clock::time_point deadline) const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        throw SSHConnectionError(SSHConnectionError::Kind::AnsweredTooSlowly);
    const bool writing = ssh_get_poll_flags(m_session) & SSH_WRITE_PENDING;
    pollfd fds[] = {
        {m_serverSocket, short(POLLIN | (writing ? POLLOUT : 0)), 0},
        {m_cancellation.wakeupFd(), POLLIN, 0},
    };
    ::poll(fds, 2, int(left.count()));
    m_cancellation.throwIfCancelled();
}
