#pragma once

#include <QStringList>

#include <libssh/libssh.h>

// Turns a failed libssh call into the exception that describes it: a session
// whose server sent a DISCONNECT throws SSHConnectionError
// (DisconnectedByServer, with the server's reason), one whose server never
// answered in time NetworkError (InputOutput, ETIMEDOUT), one that libssh
// gave up over what the server sent SSHConnectionError
// (ServerMessageRefused, at the session's stage), one whose connection is
// gone NetworkError (InputOutput: ECONNRESET when the server reset it,
// otherwise ENOTCONN), any other failure
// std::runtime_error with libssh's own text.
namespace SSHSessionFailure {

// libssh gave the connection up over what the server sent (a message larger
// than it takes, one out of place), and not for a DISCONNECT, a time-out or
// a socket error: libssh has no code for it, but leaves such a session
// closed by an error while its connection is still up.
bool hasRefusedServerMessage(ssh_session session);

[[noreturn]] void raise(ssh_session session);
// For a blocking call that failed with `result`: SSH_AGAIN, which is how
// libssh ends a call whose time-out passed without the server's answer (and
// it sets no error text then), throws SSHConnectionError::AnsweredTooSlowly
// while the session is up; anything else as raise().
[[noreturn]] void raiseForCall(ssh_session session, int result);
// For a failed ssh_connect: as raise(), except that it throws
// SSHConnectionError for what the server did: ServerSpeaksOnlySSH1 for a
// server that offered only SSH-1; a NoCommon kind (SSHAlgorithmMismatch)
// for one with no algorithm of a sort in common; DisconnectedByServer for
// one that said why it hung up; NotSSHServer for one whose first packets
// libssh refused while the connection stayed up (bytes that are no SSH
// packet, or a message out of place); ClosedByServer when `serverClosed`
// (the caller saw the end of the server's stream, or a reset) and nothing
// before explains the failure; ServerMessageRefused at the key exchange for
// a later message that libssh refused. libssh ends a failed negotiation, a
// disconnect and a close with the connection down, and names no algorithm
// before the server's first key-exchange message was taken. `errorsSet` are
// the texts libssh reported during the call (SSHErrorLog): the session's own
// text may be a later failure that overwrote the mismatch.
[[noreturn]] void raiseKeyExchangeFailure(ssh_session session, bool serverClosed, const QStringList &errorsSet);

} // namespace SSHSessionFailure
