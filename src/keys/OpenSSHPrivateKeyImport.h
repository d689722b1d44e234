#pragma once

#include "keys/OpenSSHKeyDetectionFailure.h"
#include "keys/OpenSSHKeyHeader.h"
#include "keys/OpenSSHKeyType.h"
#include "keys/SSHKeyImportError.h"
#include "keys/SSHKeyImportResult.h"

#include <QFuture>
#include <QString>

#include <libssh/libssh.h>

#include <memory>
#include <optional>
#include <variant>

// Reading OpenSSH private keys that a user pastes or picks. The container is
// read here (libssh reports one error for "encrypted", "wrong passphrase" and
// "unsupported type"); libssh decrypts the private section and reads the key.

// A pasted or picked private key's text is refused beyond this many bytes
// of UTF-8: a key is a few KiB.
inline constexpr qsizetype maximumPrivateKeyTextSize = 1024 * 1024;

// The most bcrypt rounds an encrypted key may ask for. The key is unlocked
// at every connection that uses it, and libssh's derivation cannot be
// stopped: on a busy 8-core desktop each round took 5.5 ms with aes128-ctr
// and 11 ms with ssh-keygen's default aes256-ctr, so 256 rounds unlock in
// 1.4 to 2.9 s where 10,000 took over a minute at each import and each
// connection. ssh-keygen makes 16 rounds and the usual advice is 100; a
// hostile file can ask for 2^32 - 1.
inline constexpr quint32 maximumBcryptRounds = 256;

// Whether the text is beyond maximumPrivateKeyTextSize.
bool isOversizedPrivateKeyText(const QString &text);

// The text to store for a key: when it is an OpenSSH private key whose
// container carries bytes after the key, the key alone, armoured again;
// otherwise the text unchanged.
QString privateKeyTextToStore(const QString &text);

// Turns a pasted Ed25519 or RSA key into the public-key line carrying
// `comment` (sanitised) and the texts to store: the key trimmed, or only the
// key (privateKeyTextToStore). Stores nothing.
std::variant<SSHKeyImportResult, SSHKeyImportError> parseOpenSSHPrivateKey(const QString &text,
                                                                          const std::optional<QString> &passphrase,
                                                                          const QString &comment);

using SSHKeyPointer = std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)>;

// The key to sign in with, read from a stored key's text and checked as
// parseOpenSSHPrivateKey checks a new one (its halves must agree), or why it
// cannot be used. The type, cipher and passphrase are the caller's to check
// first: this only names them as an import would.
std::variant<SSHKeyPointer, SSHKeyImportError> readOpenSSHPrivateKeyToSignIn(const QString &text,
                                                                             const std::optional<QString> &passphrase);

// parseOpenSSHPrivateKey on a pool thread, as reading an encrypted key takes
// seconds; the future finishes on that thread.
QFuture<std::variant<SSHKeyImportResult, SSHKeyImportError>>
parseOpenSSHPrivateKeyInBackground(const QString &text, const std::optional<QString> &passphrase,
                                   const QString &comment);

// The key's type, read from the public part of an OpenSSH private-key text,
// or why it cannot be used.
std::variant<OpenSSHKeyType, OpenSSHKeyDetectionFailure> detectOpenSSHKeyType(const QString &text);

// Why the key's encryption cannot be undone here (a cipher the key reader
// lacks, or absurd key-derivation work), found from the header alone; nothing
// when it can, or when the text is no OpenSSH private key.
std::optional<SSHKeyImportError> openSSHKeyEncryptionProblem(const QString &text);

// The cipher and KDF names; nothing when the text is no OpenSSH private key.
std::optional<OpenSSHKeyHeader> readOpenSSHKeyHeader(const QString &text);

// Whether the key is encrypted; nothing when the trimmed text is empty or its
// header cannot be read.
std::optional<bool> isEncryptedOpenSSHKey(const QString &text);
