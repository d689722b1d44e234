#pragma once

#include "ssh/SSHAuthenticationMethod.h"

#include <QString>

#include <optional>

struct Host;

// Reads a saved host's credentials from the keychain and turns them into the
// authentication method for its user name. Keeps nothing between calls.
// Both operations throw SSHConnectionError only.
namespace SSHCredentials {

// The host's password, or the private key (and passphrase) of its reusable
// key or else of its own key items. When the host requires presence, the
// person is asked once per call, with the prompt "Authenticate to connect to
// <name>", for the key and its passphrase alike; a declined or cancelled
// prompt fails with PresenceCheckCancelled. A locked keyring fails with
// KeyringLocked, one that cannot be read with KeyringUnreadable, and only an
// item that is not there with MissingCredential.
SSHAuthenticationMethod authenticationMethod(const Host &host);

// An Ed25519 or RSA OpenSSH private key, decrypted with the passphrase when
// one is given and not empty.
SSHAuthenticationMethod privateKeyMethod(const Host &host, const QString &privateKey,
                                         const std::optional<QString> &passphrase);

} // namespace SSHCredentials
