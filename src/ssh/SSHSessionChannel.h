#pragma once

#include <libssh/libssh.h>

// Opening the session channel that a shell, a command or SFTP runs on.
namespace SSHSessionChannel {

// Opens `channel` (made by ssh_channel_new) as a session channel. Throws
// the server's refusal with its reason (SSHChannelRefusal::raiseForSession)
// or, where the connection failed, the session's failure.
void open(ssh_session session, ssh_channel channel);

} // namespace SSHSessionChannel
