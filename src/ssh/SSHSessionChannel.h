#pragma once

#include <libssh/libssh.h>

// Opening the session channel that a shell, a command or SFTP runs on, and
// the requests that start what runs on it (a PTY, a shell, a command, a
// subsystem). The sign-in is done by then, so a server that closes the
// connection at this stage does so over its own set-up (sshd with a chroot
// folder it may not use signs the account in, then hangs up), which is said
// as such.
namespace SSHSessionChannel {

// Opens `channel` (made by ssh_channel_new) as a session channel. Throws
// the server's refusal with its reason (SSHChannelRefusal::raiseForSession)
// or what raiseForRequest() throws.
void open(ssh_session session, ssh_channel channel);

// For a request on the channel that failed with `result`: throws
// SSHConnectionError::ClosedWhileOpeningSession, with the server's
// DISCONNECT reason if it gave one, where the connection is gone; otherwise
// the call's failure (SSHSessionFailure::raiseForCall).
[[noreturn]] void raiseForRequest(ssh_session session, int result);

} // namespace SSHSessionChannel
