#pragma once

#include <QString>

#include <optional>

// What the host editor may show of a private key without showing the key:
// its type, its fingerprint and its public half, all taken from the public
// part of an OpenSSH private key (readable even when the key is encrypted).
struct PrivateKeySummary
{
    // "Ed25519", "RSA", ... or the key's own type name when it is not one
    // the import knows.
    QString typeName;
    // "SHA256:" and the unpadded Base64 digest of the public-key blob.
    QString fingerprint;
    // The OpenSSH public-key line without a comment.
    QString publicKeyLine;
    bool isEncrypted = false;

    // Nothing when the text is no OpenSSH private key.
    static std::optional<PrivateKeySummary> of(const QString &privateKeyText);

    friend bool operator==(const PrivateKeySummary &, const PrivateKeySummary &) = default;
};
