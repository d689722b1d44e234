#include "support/MismatchedKeyFiles.h"

#include "keys/OpenSSHKeyContainer.h"
#include "keys/SSHWireFormat.h"

#include <QList>

#include <functional>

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

namespace {

// The key file with its private section's fields after the check numbers
// made by `change` (each an SSH string, the key type first), padded anew.
QString withPrivateFields(const QString &text, int count, const std::function<void(QList<QByteArray> &)> &change)
{
    OpenSSHKeyContainer container = OpenSSHKeyContainer::read(text).value();
    const QByteArray &section = container.privateSection;
    qsizetype offset = 8;
    QList<QByteArray> fields;
    for (int field = 0; field < count; ++field)
        fields.append(readSSHString(section, offset).value());
    change(fields);
    QByteArray changed = section.first(8);
    for (const QByteArray &field : std::as_const(fields))
        appendSSHString(changed, field);
    for (char pad = 1; changed.size() % 8 != 0; ++pad)
        changed.append(pad);
    container.privateSection = changed;
    return container.armouredText();
}

// The blob's fields: its SSH strings.
QList<QByteArray> blobFields(const QByteArray &blob)
{
    QList<QByteArray> fields;
    qsizetype offset = 0;
    while (auto field = readSSHString(blob, offset))
        fields.append(*field);
    return fields;
}

} // namespace

QString withEd25519KeyBesideSeed(const QString &text, const QByteArray &publicKey, bool alsoAfterSeed)
{
    // The key type, the public key, the secret and the comment.
    return withPrivateFields(text, 4, [&](QList<QByteArray> &fields) {
        fields[1] = publicKey;
        if (alsoAfterSeed)
            fields[2] = fields[2].first(32) + publicKey;
    });
}

QString withEd25519SecretEndingIn(const QString &text, const QByteArray &publicKey)
{
    return withPrivateFields(text, 4, [&](QList<QByteArray> &fields) { fields[2] = fields[2].first(32) + publicKey; });
}

QString withRsaModulusOf(const QString &text, const QString &other)
{
    // The public blob holds the type, e and n.
    const QByteArray otherBlob = publicKeyBlobOf(other);
    // The type, n, e, d, iqmp, p, q and the comment.
    QString changed = withPrivateFields(text, 8, [&](QList<QByteArray> &fields) { fields[1] = blobFields(otherBlob)[2]; });
    return withPublicKeyBlob(changed, otherBlob);
}

QString withRsaPrimesOf(const QString &text, const QString &other)
{
    const QList<QByteArray> otherFields = blobFields(OpenSSHKeyContainer::read(other).value().privateSection.sliced(8));
    return withPrivateFields(text, 8, [&](QList<QByteArray> &fields) {
        for (int field : {4, 5, 6})
            fields[field] = otherFields[field];
    });
}
