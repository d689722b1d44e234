#pragma once

#include <libssh/libssh.h>

// Turns a failed libssh call into the exception that describes it: a session
// whose connection is gone throws NetworkError (InputOutput, ENOTCONN), any
// other failure std::runtime_error with libssh's own text.
namespace SSHSessionFailure {

[[noreturn]] void raise(ssh_session session);

} // namespace SSHSessionFailure
