#pragma once

#include <QString>

// The kinds of secret kept per owner. The name of a kind is the suffix of its
// items' accounts, exactly as written here.
enum class KeychainSecretKind {
    password,
    privateKey,
    passphrase,
    hostKeyFingerprint,
};

QString keychainSecretKindName(KeychainSecretKind kind);
