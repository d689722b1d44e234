#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The key types that an OpenSSH private key can name and the import knows.
enum class OpenSSHKeyType { ed25519, rsa, ecdsaP256, ecdsaP384, ecdsaP521 };

// The type for a public-key type name such as "ssh-ed25519"; nothing for a
// name the import does not know.
std::optional<OpenSSHKeyType> openSSHKeyTypeFromName(const QByteArray &typeName);

// "Ed25519", "RSA", "ECDSA P-256", "ECDSA P-384" or "ECDSA P-521".
QString displayName(OpenSSHKeyType type);
