#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

#include <libssh/libssh.h>

class SSHCancellation;

// One-shot command execution on a connected session: its own channel, the
// command, end of input at once, both output streams read to their end,
// then the exit status. Used on the session's own thread. Opening the
// channel is a step of its own: a channel the server did not open ran
// nothing, so the caller may run the command elsewhere.
namespace SSHCommandExecution {

// The time a command has to finish, unless the caller gives another.
inline constexpr std::chrono::seconds timeout{30};
// Bounds the standard output; a command that writes more fails.
inline constexpr qsizetype maximumOutput = 16 * 1024 * 1024;
// Of the error output only its end is kept, the lines that say why a
// command failed; what came before is read and dropped.
inline constexpr qsizetype keptErrorOutput = 16 * 1024;

// A session channel for one command, the caller's to hand to run(). Throws
// SSHConnectionError SessionRefused with the server's words when the server
// refused it (it may allow one session at a time, or one per connection);
// NetworkError or std::runtime_error (map them with SSHConnectionError::from)
// when the session failed.
ssh_channel openChannel(ssh_session session);

// Runs the command on a channel from openChannel(), which it closes and
// frees whatever happens. The command's standard output when it exits with
// status 0, whatever it wrote to its error output. Throws SSHCommandError
// for another status; SSHCommandLimitReached when the command runs longer
// than `timeLimit` or its standard output passes maximumOutput; NetworkError
// or std::runtime_error (map them with SSHConnectionError::from) when the
// channel fails.
QByteArray run(ssh_channel channel, const QString &command, SSHCancellation &cancellation,
               std::chrono::milliseconds timeLimit = timeout);

// False once the connection of an idle session (no channel open) is known to
// be gone: libssh notices a server that went away only when it next reads,
// so the socket is asked without waiting whether the server has hung up.
bool isIdleSessionAlive(ssh_session session);

} // namespace SSHCommandExecution
