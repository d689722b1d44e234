#include "ssh/SSHSessionFailure.h"

#include "ssh/NetworkError.h"

#include <QString>

#include <cerrno>
#include <stdexcept>

using namespace Qt::StringLiterals;

void SSHSessionFailure::raise(ssh_session session)
{
    const QString text = QString::fromUtf8(ssh_get_error(session));
    // libssh has no error code for a server that never answered within the
    // session's time-out; its text is the only sign of it.
    if (text.startsWith(u"Timeout"_s, Qt::CaseInsensitive))
        throw NetworkError(NetworkError::Kind::InputOutput, text, ETIMEDOUT);
    if (!ssh_is_connected(session) || (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)))
        throw NetworkError(NetworkError::Kind::InputOutput, text, ENOTCONN);
    throw std::runtime_error(text.toStdString());
}
