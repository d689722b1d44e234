#pragma once

#include "ssh/SSHConnectionError.h"

#include <QStringList>

#include <libssh/libssh.h>

// What a server's answer to one sign-in attempt means.
namespace SSHAuthenticationResult {

// The methods the server said may go on, by their names in SSH.
QStringList offeredMethods(ssh_session session);

// Return on SSH_AUTH_SUCCESS. Throw SSHConnectionError: PasswordRefused
// (with what the server said before, `serverMessage`, if anything), or
// KeyRefused naming `keyType` ("RSA") and the methods the server offers,
// when the server refused the credential; MoreThanPasswordRequired or
// MoreThanKeyRequired when it took the credential but asks for more (a
// partial success), naming the methods it wants next; the session's failure
// (SSHSessionFailure) otherwise.
void checkPassword(ssh_session session, int result, const QString &serverMessage = {});
void checkKey(ssh_session session, int result, const QString &keyType);

} // namespace SSHAuthenticationResult
