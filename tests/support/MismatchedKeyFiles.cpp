#include "support/MismatchedKeyFiles.h"

#include "keys/OpenSSHKeyContainer.h"
#include "keys/SSHWireFormat.h"

QString withPublicKeyBlob(const QString &text, const QByteArray &blob)
{
    OpenSSHKeyContainer container = OpenSSHKeyContainer::read(text).value();
    container.publicKeyBlob = blob;
    return container.armouredText();
}

QByteArray publicKeyBlobOf(const QString &text)
{
    return OpenSSHKeyContainer::read(text).value().publicKeyBlob;
}

QString withEd25519KeyBesideSeed(const QString &text, const QByteArray &publicKey, bool alsoAfterSeed)
{
    OpenSSHKeyContainer container = OpenSSHKeyContainer::read(text).value();
    const QByteArray &section = container.privateSection;
    // Two check numbers, then the key type, the public key and the secret.
    qsizetype offset = 8;
    const QByteArray typeName = readSSHString(section, offset).value();
    readSSHString(section, offset).value();
    const QByteArray secret = readSSHString(section, offset).value();
    QByteArray changed = section.first(8);
    appendSSHString(changed, typeName);
    appendSSHString(changed, publicKey);
    appendSSHString(changed, alsoAfterSeed ? secret.first(32) + publicKey : secret);
    container.privateSection = changed + section.sliced(offset);
    return container.armouredText();
}

QString withRsaModulusOf(const QString &text, const QString &other)
{
    OpenSSHKeyContainer container = OpenSSHKeyContainer::read(text).value();
    const QByteArray otherBlob = publicKeyBlobOf(other);
    qsizetype blobOffset = 0;
    readSSHString(otherBlob, blobOffset).value();
    readSSHString(otherBlob, blobOffset).value();
    const QByteArray otherModulus = readSSHString(otherBlob, blobOffset).value();

    const QByteArray &section = container.privateSection;
    qsizetype offset = 8;
    QByteArray changed = section.first(8);
    appendSSHString(changed, readSSHString(section, offset).value());
    readSSHString(section, offset).value();
    appendSSHString(changed, otherModulus);
    // e, d, iqmp, p, q and the comment, then the padding anew.
    for (int field = 0; field < 6; ++field)
        appendSSHString(changed, readSSHString(section, offset).value());
    for (char pad = 1; changed.size() % 8 != 0; ++pad)
        changed.append(pad);
    container.privateSection = changed;
    container.publicKeyBlob = otherBlob;
    return container.armouredText();
}
