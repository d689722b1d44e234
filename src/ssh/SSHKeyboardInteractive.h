#pragma once

#include <QByteArray>

#include <libssh/libssh.h>

class SSHSessionWait;

// Signs in with a password through keyboard-interactive, the way servers
// whose passwords go through PAM (PasswordAuthentication no) take them. The
// server asks in rounds. A round of one question that asks for the password
// (SSHPasswordPrompt, which reads the question together with the round's
// instruction) and hides its answer is given the password, once, as a
// person would type it; a round without a question is answered with nothing.
// Any other round (several questions, one whose answer shows, one that asks
// for a code or a new password, a question after the password was given: a
// second factor) ends the attempt unanswered, so the password is never typed
// into a question it was not asked for.
namespace SSHKeyboardInteractive {

// Rounds answered before a server that keeps on asking is given up on.
constexpr int maxRounds = 16;

// `password` is UTF-8. Returns once signed in. Throws SSHConnectionError:
// PasswordRefused when the server refuses the password,
// AccountRefusedAfterPassword when it refuses after it had taken the
// password, MoreThanPasswordRequired saying what it asked (its questions and
// the round's instruction written out as data, within bounds), the session's
// failure, or what
// `wait` throws, which each round waits through.
void signIn(ssh_session session, const QByteArray &password, SSHSessionWait &wait);

} // namespace SSHKeyboardInteractive
