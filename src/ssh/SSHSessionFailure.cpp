#include "ssh/SSHSessionFailure.h"

#include "ssh/NetworkError.h"

#include <cerrno>
#include <stdexcept>

void SSHSessionFailure::raise(ssh_session session)
{
    const QString text = QString::fromUtf8(ssh_get_error(session));
    if (!ssh_is_connected(session) || (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)))
        throw NetworkError(NetworkError::Kind::InputOutput, text, ENOTCONN);
    throw std::runtime_error(text.toStdString());
}
