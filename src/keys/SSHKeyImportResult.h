#pragma once

#include <QString>

#include <optional>

// What an import of a pasted private key yields: the values the key store
// keeps in the identity list and in the secret store.
struct SSHKeyImportResult
{
    // "ed25519" or "rsa".
    QString algorithm;
    // The OpenSSH public-key line, with the caller's sanitised comment.
    QString publicKey;
    // The pasted text trimmed at both ends; everything inside as pasted.
    QString normalizedPrivateKeyPEM;
    // The caller's passphrase, untrimmed, for an encrypted key only.
    std::optional<QString> passphrase;

    friend bool operator==(const SSHKeyImportResult &, const SSHKeyImportResult &) = default;
};
