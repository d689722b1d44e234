/*
 * Keeps the salt that the key's KDF options hold, replaces the rounds after it, and armours the
 * key again; value() assumes that both the key and its options parse.
 */
#include "support/BcryptRoundsKey.h"

#include "keys/OpenSSHKeyContainer.h"
#include "keys/SSHWireFormat.h"

QString withBcryptRounds(const QString &keyText, quint32 rounds)
{
    OpenSSHKeyContainer container = OpenSSHKeyContainer::read(keyText).value();
    qsizetype offset = 0;
    const QByteArray salt = readSSHString(container.kdfOptions, offset).value();
    container.kdfOptions.clear();
    appendSSHString(container.kdfOptions, salt);
    appendSSHUInt32(container.kdfOptions, rounds);
    return container.armouredText();
}
