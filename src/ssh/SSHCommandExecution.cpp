#include "ssh/SSHCommandExecution.h"

#include "ssh/SSHCancellation.h"
#include "ssh/SSHCommandError.h"
#include "ssh/SSHCommandLimitReached.h"
#include "ssh/SSHSessionChannel.h"
#include "ssh/SSHSessionFailure.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>

#include <poll.h>

namespace SSHCommandExecution {

namespace {

using Clock = std::chrono::steady_clock;

// How long one read waits for standard output before the loop looks at the
// error output, the deadline and the cancellation again.
constexpr int readSliceMs = 100;

// The bytes one read gave; SSH_AGAIN and 0 give none.
QByteArrayView taken(ssh_session session, int count, const char *bytes)
{
    if (count == SSH_ERROR)
        SSHSessionFailure::raise(session);
    return count > 0 ? QByteArrayView(bytes, count) : QByteArrayView();
}

void keepOutput(QByteArrayView bytes, QByteArray &output)
{
    if (output.size() + bytes.size() > maximumOutput)
        throw SSHCommandLimitReached(SSHCommandLimitReached::Limit::Output);
    output.append(bytes);
}

void keepErrorEnd(QByteArrayView bytes, QByteArray &errors)
{
    errors.append(bytes);
    if (errors.size() > keptErrorOutput)
        errors.remove(0, errors.size() - keptErrorOutput);
}

void checkTime(const Clock::time_point deadline, SSHCancellation &cancellation)
{
    cancellation.throwIfCancelled();
    if (Clock::now() >= deadline)
        throw SSHCommandLimitReached(SSHCommandLimitReached::Limit::Time);
}

} // namespace

ssh_channel openChannel(ssh_session session)
{
    ssh_channel channel = ssh_channel_new(session);
    if (!channel)
        SSHSessionFailure::raise(session);
    try {
        SSHSessionChannel::open(session, channel);
    } catch (...) {
        ssh_channel_free(channel);
        throw;
    }
    return channel;
}

QByteArray run(ssh_channel channel, const QString &command, SSHCancellation &cancellation,
               std::chrono::milliseconds timeLimit)
{
    const auto deadline = Clock::now() + timeLimit;
    ssh_session session = ssh_channel_get_session(channel);
    const auto release = qScopeGuard([channel] {
        ssh_channel_close(channel);
        ssh_channel_free(channel);
    });
    const int started = ssh_channel_request_exec(channel, command.toUtf8().constData());
    if (started != SSH_OK)
        SSHSessionChannel::raiseForRequest(session, started);
    // Nothing is typed into it; a command that reads its input ends at once.
    ssh_channel_send_eof(channel);

    QByteArray output;
    QByteArray errors;
    std::array<char, 16384> buffer{};
    for (;;) {
        checkTime(deadline, cancellation);
        // The error output first: a read of standard output may pull both
        // streams off the socket, and what it leaves in libssh's buffer for
        // the error output is taken in the same pass. While the error output
        // flows, standard output is only looked at, not waited for: a
        // command that writes much to its error output would otherwise
        // spend a slice waiting for every buffer of it.
        const int errorCount = ssh_channel_read_nonblocking(channel, buffer.data(), buffer.size(), 1);
        keepErrorEnd(taken(session, errorCount, buffer.data()), errors);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int outputCount = errorCount > 0
            ? ssh_channel_read_nonblocking(channel, buffer.data(), buffer.size(), 0)
            : ssh_channel_read_timeout(channel, buffer.data(), buffer.size(), 0,
                                       int(std::clamp<qint64>(left, 1, readSliceMs)));
        keepOutput(taken(session, outputCount, buffer.data()), output);
        if (ssh_channel_is_eof(channel) && errorCount <= 0 && outputCount <= 0)
            break;
    }
    checkTime(deadline, cancellation);
    // Waits (at most the session's time-out) for the status, which sshd
    // sends just before closing the channel.
    const int status = ssh_channel_get_exit_status(channel);
    if (status != 0)
        throw SSHCommandError(status, errors);
    return output;
}

bool isIdleSessionAlive(ssh_session session)
{
    if (!ssh_is_connected(session))
        return false;
    pollfd descriptor{ssh_get_fd(session), POLLIN | POLLRDHUP, 0};
    if (::poll(&descriptor, 1, 0) < 0)
        return false;
    // A hang-up shows even when a goodbye message came before it.
    return (descriptor.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

} // namespace SSHCommandExecution
