#include "ssh/SSHSessionFailure.h"

#include "ssh/NetworkError.h"
#include "ssh/SSHAlgorithmMismatch.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHDisconnectReason.h"

#include <QByteArrayView>
#include <QString>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// libssh has no error code for a server that never answered within the
// session's time-out; its text is the only sign of it.
bool hasTimedOut(const QString &errorText)
{
    return errorText.startsWith(u"Timeout"_s, Qt::CaseInsensitive);
}

// libssh keeps the server's version line after refusing it. "SSH-1.99-"
// announces SSH-2 as well; any other "SSH-1." line only the old protocol.
bool speaksOnlySSH1(ssh_session session)
{
    const char *banner = ssh_get_serverbanner(session);
    if (!banner)
        return false;
    const QByteArrayView line(banner);
    return line.startsWith("SSH-1.") && !line.startsWith("SSH-1.99-");
}

// libssh names a socket's failure only in its text, with the system's words
// for the error number.
int lostConnectionError(const QString &errorText)
{
    const QString reset = u"Socket error: "_s + QString::fromLocal8Bit(std::strerror(ECONNRESET));
    return errorText == reset ? ECONNRESET : ENOTCONN;
}

} // namespace

bool SSHSessionFailure::hasRefusedServerMessage(ssh_session session)
{
    // A socket error marks the connection down; a refused packet leaves it
    // up, with the session closed by the error.
    return ssh_get_error_code(session) == SSH_FATAL && ssh_is_connected(session)
        && (ssh_get_status(session) & SSH_CLOSED_ERROR) && !SSHDisconnectReason::of(session)
        && !hasTimedOut(QString::fromUtf8(ssh_get_error(session)));
}

void SSHSessionFailure::raise(ssh_session session)
{
    if (const std::optional<QString> reason = SSHDisconnectReason::of(session))
        throw SSHConnectionError::disconnectedByServer(*reason);
    const QString text = QString::fromUtf8(ssh_get_error(session));
    if (hasTimedOut(text))
        throw NetworkError(NetworkError::Kind::InputOutput, text, ETIMEDOUT);
    if (hasRefusedServerMessage(session))
        throw SSHConnectionError::serverMessageRefused(SSHConnectionError::Stage::Session, text);
    if (!ssh_is_connected(session) || (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)))
        throw NetworkError(NetworkError::Kind::InputOutput, text, lostConnectionError(text));
    throw std::runtime_error(text.toStdString());
}

void SSHSessionFailure::raiseForCall(ssh_session session, int result)
{
    if (result == SSH_AGAIN && ssh_is_connected(session))
        throw SSHConnectionError(SSHConnectionError::Kind::AnsweredTooSlowly);
    raise(session);
}

void SSHSessionFailure::raiseKeyExchangeFailure(ssh_session session, bool serverClosed, const QStringList &errorsSet)
{
    if (speaksOnlySSH1(session))
        throw SSHConnectionError(SSHConnectionError::Kind::ServerSpeaksOnlySSH1);
    for (const QString &text : errorsSet + QStringList{QString::fromUtf8(ssh_get_error(session))}) {
        if (const auto mismatch = SSHAlgorithmMismatch::of(text))
            throw *mismatch;
    }
    if (const std::optional<QString> reason = SSHDisconnectReason::of(session))
        throw SSHConnectionError::disconnectedByServer(*reason);
    const bool timedOut = hasTimedOut(QString::fromUtf8(ssh_get_error(session)));
    if (!timedOut && ssh_is_connected(session) && !ssh_get_kex_algo(session))
        throw SSHConnectionError(SSHConnectionError::Kind::NotSSHServer);
    if (!timedOut && serverClosed)
        throw SSHConnectionError(SSHConnectionError::Kind::ClosedByServer);
    if (hasRefusedServerMessage(session))
        throw SSHConnectionError::serverMessageRefused(SSHConnectionError::Stage::KeyExchange,
                                                       QString::fromUtf8(ssh_get_error(session)));
    raise(session);
}
