#pragma once

#include <libssh/libssh.h>

// Turns a failed libssh call into the exception that describes it: a session
// whose server never answered in time throws NetworkError (InputOutput,
// ETIMEDOUT), one whose connection is gone NetworkError (InputOutput,
// ENOTCONN), any other failure std::runtime_error with libssh's own text.
namespace SSHSessionFailure {

[[noreturn]] void raise(ssh_session session);

} // namespace SSHSessionFailure
