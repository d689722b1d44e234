#pragma once

#include <QString>

#include <optional>

#include <libssh/libssh.h>

// The reason a server gave when it ended the connection with a DISCONNECT
// message. libssh 0.10 keeps that reason only in its error text ("Received
// SSH_MSG_DISCONNECT: 2:Too many authentication failures"): its
// ssh_get_disconnect_message answers only for a session that it ended
// itself. That text is read here, and nowhere else.
namespace SSHDisconnectReason {

// The server's reason, as sent (possibly empty), when the session's last
// error is a DISCONNECT from the server; none otherwise.
std::optional<QString> of(ssh_session session);

} // namespace SSHDisconnectReason
