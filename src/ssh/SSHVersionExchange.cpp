#include "ssh/SSHVersionExchange.h"

#include "ssh/NetworkError.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHSessionFailure.h"

#include <QByteArray>
#include <QByteArrayView>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

using Clock = SSHVersionExchange::Clock;

constexpr QByteArrayView versionPrefix = "SSH-";
// How long to wait before looking again when there is nothing to wait on
// with poll: libssh only writes while its connect runs, and unread bytes
// that might still become "SSH-" keep a socket readable.
constexpr auto lookAgainAfter = 10ms;
// A server that sends lines before its version line sends that line right
// after them; a peer that falls silent this long after text that was no
// version line does not speak SSH (an HTTP server, a greeting of another
// protocol).
constexpr auto silenceAfterText = 5s;
// How much of the peer's first line a message quotes.
constexpr qsizetype maxFirstLineBytes = 512;

[[noreturn]] void failInputOutput(const QString &text, int errorNumber)
{
    throw NetworkError(NetworkError::Kind::InputOutput, text, errorNumber);
}

[[noreturn]] void failClosed()
{
    throw SSHConnectionError(SSHConnectionError::Kind::ClosedByServer);
}

// A reset, or a write to a connection the server has closed, is the server
// hanging up as well.
[[noreturn]] void failWithErrno()
{
    const int error = errno;
    if (error == ECONNRESET || error == EPIPE)
        failClosed();
    failInputOutput(QString::fromUtf8(std::strerror(error)), error);
}

// Waits until fd is readable, at most until the deadline and, when given,
// at most `atMost`. Throws once cancelled, or `lateKind` when the deadline
// has passed.
void waitReadable(int fd, SSHCancellation &cancellation, Clock::time_point deadline,
                  SSHConnectionError::Kind lateKind, std::optional<std::chrono::milliseconds> atMost = std::nullopt)
{
    const auto now = Clock::now();
    if (now >= deadline)
        throw SSHConnectionError(lateKind);
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (atMost)
        wait = std::min(wait, *atMost);
    pollfd fds[] = {{fd, POLLIN, 0}, {cancellation.wakeupFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, int(wait.count()));
    if (ready < 0 && errno != EINTR)
        failWithErrno();
    cancellation.throwIfCancelled();
}

// What is waiting on the socket, left there; empty when nothing is.
QByteArrayView peek(int fd, char *buffer, size_t capacity)
{
    const ssize_t count = ::recv(fd, buffer, capacity, MSG_PEEK | MSG_DONTWAIT);
    if (count == 0)
        failClosed();
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        failWithErrno();
    return QByteArrayView(buffer, std::max<ssize_t>(count, 0));
}

// Takes bytes that peek() showed off the socket.
void consume(int fd, qsizetype count)
{
    char sink[4096];
    while (count > 0) {
        const ssize_t taken = ::recv(fd, sink, size_t(std::min<qsizetype>(count, sizeof sink)), 0);
        if (taken == 0)
            failClosed();
        if (taken < 0 && errno != EINTR)
            failWithErrno();
        count -= std::max<ssize_t>(taken, 0);
    }
}

void sendAll(int fd, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t count = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count < 0 && errno != EINTR)
            failWithErrno();
        sent += std::max<ssize_t>(count, 0);
    }
}

// What the server has sent before its version line.
class Preamble
{
public:
    // A piece of a line, up to its end where it has one.
    void take(QByteArrayView piece)
    {
        if (m_lines == 0)
            m_firstLine.append(piece.first(std::min(piece.size(), maxFirstLineBytes - m_firstLine.size())));
        m_bytes += piece.size();
        m_lastHeard = Clock::now();
        m_atLineStart = piece.endsWith('\n');
        m_lines += m_atLineStart ? 1 : 0;
    }

    bool hasText() const { return m_bytes > 0; }
    bool isAtLineStart() const { return m_atLineStart; }
    bool isBeyondBounds() const
    {
        return m_lines > SSHVersionExchange::maxPreambleLines || m_bytes > SSHVersionExchange::maxPreambleBytes;
    }
    // Once there is text: how long the peer may still stay silent.
    std::optional<std::chrono::milliseconds> silenceLeft() const
    {
        if (!hasText())
            return std::nullopt;
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(m_lastHeard + silenceAfterText - Clock::now()),
                        std::chrono::milliseconds(0));
    }
    // The peer sent text instead of SSH, quoted by its first line.
    SSHConnectionError notSSH(SSHConnectionError::Kind kind) const
    {
        return SSHConnectionError::notSpeakingSSH(kind, QString::fromUtf8(m_firstLine.trimmed()));
    }

private:
    int m_lines = 0;
    qsizetype m_bytes = 0;
    bool m_atLineStart = true;
    QByteArray m_firstLine;
    Clock::time_point m_lastHeard;
};

// Waits for the server's next bytes and shows them, left on the socket
// (empty when none came). A peer that sent text and then closes, or falls
// silent, does not speak SSH.
QByteArrayView waitAndPeek(int serverSocket, SSHCancellation &cancellation, Clock::time_point deadline,
                           const Preamble &preamble, char *buffer, size_t capacity)
{
    const auto silenceLeft = preamble.silenceLeft();
    if (silenceLeft && *silenceLeft == std::chrono::milliseconds(0))
        throw preamble.notSSH(SSHConnectionError::Kind::NotSSHServer);
    try {
        // A peer that has sent text was too slow; one that has sent nothing
        // took the connection and never answered.
        const auto lateKind = preamble.hasText() ? SSHConnectionError::Kind::AnsweredTooSlowly
                                                 : SSHConnectionError::Kind::SentNoVersion;
        waitReadable(serverSocket, cancellation, deadline, lateKind, silenceLeft);
        return peek(serverSocket, buffer, capacity);
    } catch (const SSHConnectionError &error) {
        if (error.kind() == SSHConnectionError::Kind::ClosedByServer && preamble.hasText())
            throw preamble.notSSH(SSHConnectionError::Kind::ClosedWithoutSSH);
        throw;
    }
}

// Whether a line that starts with `start` may still be the version line.
bool mayBeVersionLine(QByteArrayView start)
{
    const qsizetype compared = std::min(start.size(), versionPrefix.size());
    return start.first(compared) == versionPrefix.first(compared);
}

} // namespace

void SSHVersionExchange::sendClientVersion(ssh_session session, int relaySocket, int serverSocket,
                                           SSHCancellation &cancellation, Clock::time_point deadline)
{
    ssh_set_blocking(session, 0);
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (ssh_connect(session) == SSH_ERROR)
            SSHSessionFailure::raise(session);
        waitReadable(relaySocket, cancellation, deadline, SSHConnectionError::Kind::TimedOut, lookAgainAfter);
        char buffer[256];
        const ssize_t count = ::recv(relaySocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0)
            line.append(buffer, count);
    }
    ssh_set_blocking(session, 1);
    sendAll(serverSocket, line);
}

void SSHVersionExchange::skipServerPreamble(int serverSocket, SSHCancellation &cancellation,
                                            Clock::time_point deadline)
{
    Preamble preamble;
    char buffer[4096];
    for (;;) {
        const QByteArrayView waiting = waitAndPeek(serverSocket, cancellation, deadline, preamble, buffer, sizeof buffer);
        if (waiting.isEmpty())
            continue;
        if (preamble.isAtLineStart() && mayBeVersionLine(waiting)) {
            if (waiting.size() >= versionPrefix.size())
                return;
            // Too little of the line to tell yet, and it stays readable:
            // only cancelling can wake this wait early.
            waitReadable(cancellation.wakeupFd(), cancellation, deadline, SSHConnectionError::Kind::AnsweredTooSlowly,
                         lookAgainAfter);
            continue;
        }
        const qsizetype lineEnd = waiting.indexOf('\n');
        const qsizetype taken = lineEnd < 0 ? waiting.size() : lineEnd + 1;
        consume(serverSocket, taken);
        preamble.take(waiting.first(taken));
        if (preamble.isBeyondBounds())
            throw preamble.notSSH(SSHConnectionError::Kind::NotSSHServer);
    }
}
