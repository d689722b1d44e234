#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// OpenSSH's key derivation for encrypted private keys ("bcrypt" in the key
// file): PBKDF2's shape over SHA-512 and bcrypt's expensive Blowfish key
// schedule. Gives `length` bytes (at most 1,024) from the passphrase, salt
// and rounds; nothing for zero rounds, an empty salt or a length out of
// range. Each round takes milliseconds: callers bound the rounds first.
std::optional<QByteArray> bcryptPbkdf(QByteArrayView passphrase, QByteArrayView salt, quint32 rounds,
                                      qsizetype length);
