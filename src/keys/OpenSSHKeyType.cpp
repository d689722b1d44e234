#include "keys/OpenSSHKeyType.h"

using namespace Qt::StringLiterals;

std::optional<OpenSSHKeyType> openSSHKeyTypeFromName(const QByteArray &typeName)
{
    if (typeName == "ssh-ed25519")
        return OpenSSHKeyType::ed25519;
    if (typeName == "ssh-rsa")
        return OpenSSHKeyType::rsa;
    if (typeName == "ecdsa-sha2-nistp256")
        return OpenSSHKeyType::ecdsaP256;
    if (typeName == "ecdsa-sha2-nistp384")
        return OpenSSHKeyType::ecdsaP384;
    if (typeName == "ecdsa-sha2-nistp521")
        return OpenSSHKeyType::ecdsaP521;
    return std::nullopt;
}

QString displayName(OpenSSHKeyType type)
{
    switch (type) {
    case OpenSSHKeyType::ed25519:
        return u"Ed25519"_s;
    case OpenSSHKeyType::rsa:
        return u"RSA"_s;
    case OpenSSHKeyType::ecdsaP256:
        return u"ECDSA P-256"_s;
    case OpenSSHKeyType::ecdsaP384:
        return u"ECDSA P-384"_s;
    case OpenSSHKeyType::ecdsaP521:
        return u"ECDSA P-521"_s;
    }
    Q_UNREACHABLE();
    return {};
}
