#pragma once

#include <libssh/libssh.h>

// Turns a failed libssh call into the exception that describes it: a session
// whose server never answered in time throws NetworkError (InputOutput,
// ETIMEDOUT), one whose connection is gone NetworkError (InputOutput,
// ENOTCONN), any other failure std::runtime_error with libssh's own text.
namespace SSHSessionFailure {

[[noreturn]] void raise(ssh_session session);
// For a failed ssh_connect: as raise(), except that a server that offered
// only SSH-1 throws SSHConnectionError::ServerSpeaksOnlySSH1, and one whose first
// packets libssh refused while the connection stayed up (bytes that are no
// SSH packet, or a message out of place) throws
// SSHConnectionError::NotSSHServer. libssh ends a failed negotiation, a
// disconnect and a close with the connection down, and names no algorithm
// before the server's first key-exchange message was taken.
[[noreturn]] void raiseKeyExchangeFailure(ssh_session session);

} // namespace SSHSessionFailure
