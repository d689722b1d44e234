/*
 * Gives each secret kind the name that forms the suffix of its items' accounts.
 */
#include "secrets/KeychainSecretKind.h"

QString keychainSecretKindName(KeychainSecretKind kind)
{
    switch (kind) {
    case KeychainSecretKind::password:
        return QStringLiteral("password");
    case KeychainSecretKind::privateKey:
        return QStringLiteral("privateKey");
    case KeychainSecretKind::passphrase:
        return QStringLiteral("passphrase");
    case KeychainSecretKind::hostKeyFingerprint:
        // hostKeyFingerprint breaks out of the switch, and the name after it is also what any
        // value outside the four enumerators gets.
        break;
    }
    return QStringLiteral("hostKeyFingerprint");
}
