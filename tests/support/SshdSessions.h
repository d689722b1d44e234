#pragma once

#include <QList>

// The server side of the connections that a test sshd is serving, found by
// the sockets they hold (local port = the sshd's port, established).
namespace SshdSessions {

// The processes holding such a socket (the session's sshd processes).
QList<qint64> processes(int sshdPort);
// Kills them (SIGKILL), so that every session of that sshd drops at once
// without a goodbye, and waits until their sockets are closed (the client
// side has its end of stream by then); the listening sshd stays. Returns how
// many were killed.
int killAll(int sshdPort);

} // namespace SshdSessions
