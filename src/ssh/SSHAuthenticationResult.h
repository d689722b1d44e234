#pragma once

#include "ssh/SSHConnectionError.h"

#include <QStringList>

#include <libssh/libssh.h>

// What a server's answer to one sign-in attempt means.
namespace SSHAuthenticationResult {

// The methods the server said may go on, by their names in SSH.
QStringList offeredMethods(ssh_session session);

// Returns on SSH_AUTH_SUCCESS. Throws SSHClientError
// (AllAuthenticationOptionsFailed) when the server refused the credential;
// SSHConnectionError of kind `moreRequired` (a MoreThan kind) when it took
// the credential but asks for more (a partial success), naming the methods
// it wants next; the session's failure (SSHSessionFailure) otherwise.
void check(ssh_session session, int result, SSHConnectionError::Kind moreRequired);

} // namespace SSHAuthenticationResult
