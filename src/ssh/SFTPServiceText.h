#pragma once

#include <QString>

#include <chrono>
#include <memory>

#include <libssh/libssh.h>

class SSHCancellation;

// The text a server's SFTP service writes where SFTP's reply belongs: a login
// shell that prints a notice ("This account is currently not available."),
// a ForceCommand that echoes. libssh has taken the first bytes of the
// channel whose greeting failed, so the service is started once more on a
// channel of its own and greeted, and what it answers is read. Worker thread
// only.
namespace SFTPServiceText {

// How long the service is given to say something, once it failed.
inline constexpr std::chrono::seconds patience{5};
// The most of a line that is read for quoting.
inline constexpr qsizetype lineLimit = 1024;

// The first line of the text, without its line break; empty when the server
// refuses the channel, the service writes nothing, or it answers with SFTP
// after all.
QString firstLine(ssh_session session, const std::shared_ptr<SSHCancellation> &cancellation);

} // namespace SFTPServiceText
