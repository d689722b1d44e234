#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The server side of the connections that a test sshd is serving, found by
// the sockets they hold (local port = the sshd's port, established).
namespace SshdSessions {

// The processes holding such a socket (each session's sshd processes: two
// for an account other than root, a privileged monitor and the account's
// own).
QList<qint64> processes(int sshdPort);
// How many connections there are.
int connections(int sshdPort);
// Stops them (SIGSTOP), so that the server answers nothing on those
// connections until thaw(); returns them.
QList<qint64> freeze(int sshdPort);
void thaw(const QList<qint64> &frozen);
// Kills them (SIGKILL), and whoever takes their sockets over meanwhile, so
// that every session of that sshd drops at once without a goodbye, and waits
// until their sockets are closed (the client
// side has its end of stream by then); the listening sshd stays. Returns how
// many were killed.
int killAll(int sshdPort);

// Every process that a test sshd has started: the ones below the listening
// sshd `sshdPid` (each connection's sshd and what runs under it), and the
// ones that left that tree (a tmux server, a shell whose connection was
// killed) but still carry `environmentEntry` ("NAME=value"), which that
// sshd gives to all its sessions.
QList<qint64> startedBy(qint64 sshdPid, const QByteArray &environmentEntry);
// Kills them (SIGKILL), those found again afterwards as well (started
// meanwhile), until none is left or a bounded wait has passed.
void endAll(const QList<qint64> &processes, const QByteArray &environmentEntry);
// The program and arguments a process runs; empty once it has gone.
QStringList commandLine(qint64 pid);

} // namespace SshdSessions
