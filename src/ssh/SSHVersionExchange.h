#pragma once

#include <QtGlobal>

#include <chrono>

#include <libssh/libssh.h>

class SSHCancellation;

// The exchange of version lines that opens an SSH connection, kept under our
// control. A server may send lines of text before its version line, and
// libssh reads those without any bound until its time-out: a peer that is no
// SSH server could feed it for the whole time-out.
//
// libssh sends its own version line first and reads the server's only then,
// and servers behind protocol multiplexers say nothing before the client has
// spoken, so that order is kept: the session starts on one end of a socket
// pair, its line is taken from the other end and sent to the server, the
// server's lines before its version line are read and dropped here within
// bounds, and the caller then puts the server's socket in the place of the
// pair's end (under the same descriptor number), so that libssh reads the
// version line itself and goes on from there.
namespace SSHVersionExchange {

using Clock = std::chrono::steady_clock;

// OpenSSH's own client gives up after this many lines before the version
// line...
constexpr int maxPreambleLines = 1024;
// ...and this one also after this many bytes.
constexpr qsizetype maxPreambleBytes = 64 * 1024;

// Runs the session's connect without blocking until its version line has
// come out of relaySocket, sends that line to the server and sets the session
// blocking again. Throws what a failed libssh call or a failed send amounts
// to (SSHSessionFailure, NetworkError, ClosedByServer for a server that has
// hung up already), SSHConnectionError::TimedOut after the deadline,
// SSHConnectionError::NotConnected once cancelled.
void sendClientVersion(ssh_session session, int relaySocket, int serverSocket, SSHCancellation &cancellation,
                       Clock::time_point deadline);

// Reads and drops what the server sends before its version line and leaves
// that line unread. Throws SSHConnectionError::NotSSHServer beyond the
// bounds above, or when the server falls silent for a few seconds after
// text that was no version line; ClosedWithoutSSH when it closes or resets
// the connection after such text (both quote its first line);
// ClosedByServer when it does so having sent nothing; NetworkError
// (InputOutput) when the connection fails otherwise (its errno);
// SSHConnectionError::SentNoVersion when the deadline passes with nothing
// received, AnsweredTooSlowly when it passes after the server has sent
// something; SSHConnectionError::NotConnected once cancelled.
void skipServerPreamble(int serverSocket, SSHCancellation &cancellation, Clock::time_point deadline);

} // namespace SSHVersionExchange
