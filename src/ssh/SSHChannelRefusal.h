#pragma once

#include <libssh/libssh.h>

// Why a server refused to open a channel. libssh 0.10 keeps the reason code
// of the server's refusal and the server's own description of it only in
// its error text ("Channel opening failure: channel 43 error (2) Connection
// refused"), under the error code SSH_REQUEST_DENIED, which a failed open on
// a session that is still connected leaves behind: that text is read here,
// and nowhere else.
namespace SSHChannelRefusal {

// For a failed channel open on a session that is still connected: throws
// the refusal as an SSHConnectionError of a Forward kind (its reason code
// mapped, the server's description kept as data), or
// SSHClientError::ChannelCreationFailed when libssh's error is no refusal.
[[noreturn]] void raise(ssh_session session);
// The same for a session channel (a shell, a command, SFTP): the refusal as
// SSHConnectionError::SessionRefused with its reason and the server's text.
[[noreturn]] void raiseForSession(ssh_session session);

} // namespace SSHChannelRefusal
