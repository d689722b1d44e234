#pragma once

#include <QString>

// The cipher and KDF names at the head of an OpenSSH private key: both "none"
// for an unencrypted key.
struct OpenSSHKeyHeader
{
    QString cipherName;
    QString kdfName;

    bool isEncrypted() const;

    friend bool operator==(const OpenSSHKeyHeader &, const OpenSSHKeyHeader &) = default;
};
