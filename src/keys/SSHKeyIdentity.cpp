/*
 * Implements the public key record: its list name and order, building and fingerprinting OpenSSH
 * public-key lines, normalisation, the JSON round trip, hashing and size refusals. fromJson trims
 * and normalises as normalized() does. It also gives a missing modifiedAt the creation time. A
 * fingerprint is derived from the public-key line only when none is held, so a stored one is never
 * recomputed.
 */
#include "keys/SSHKeyIdentity.h"

#include "common/JsonFields.h"
#include "common/OptionalHash.h"
#include "common/ReferenceDate.h"
#include "keys/SSHWireFormat.h"
#include "common/StrictBase64.h"
#include "common/TextBounds.h"
#include "common/StringExtensions.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"

#include <QHashFunctions>

#include <openssl/evp.h>

using namespace Qt::StringLiterals;

namespace {

const QString untitledKeyName = u"Untitled Key"_s;
const QString defaultAlgorithm = u"ed25519"_s;

QByteArray sha256(const QByteArray &bytes)
{
    // The buffer fits any digest and is cut to the length written (32 bytes for SHA-256). An empty
    // result means the digest failed, and publicKeyFingerprint then gives nothing.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
                   EVP_sha256(), nullptr)
        != 1)
        return {};
    digest.truncate(int(length));
    return digest;
}

} // namespace

QString SSHKeyIdentity::idText() const
{
    return UuidText::toString(id);
}

QString SSHKeyIdentity::listedName() const
{
    return name.isEmpty() ? untitledKeyName : name;
}

QString SSHKeyIdentity::openSSHPublicKeyLine(const QByteArray &rawPublicKey, const QString &comment)
{
    // The type is always Ed25519. The blob holds the type name and the raw key, each appended as
    // an SSH wire string.
    const QByteArray typeName = "ssh-ed25519";
    QByteArray blob;
    appendSSHString(blob, typeName);
    appendSSHString(blob, rawPublicKey);
    // Base64 has no spaces, so the type and the blob are the first two space-separated fields.
    QString line = QString::fromLatin1(typeName) + u' ' + QString::fromLatin1(blob.toBase64());
    const QString trimmedComment = TextFolding::trimmed(comment);
    if (!trimmedComment.isEmpty())
        line += u' ' + trimmedComment;
    return line;
}

QString SSHKeyIdentity::sanitizedComment(const QString &comment)
{
    // An empty token list gives an empty string.
    return searchTokens(comment).join(u'-');
}

std::optional<QString> SSHKeyIdentity::publicKeyFingerprint(const QString &publicKeyLine)
{
    // Only U+0020 separates fields; a tab is part of a field and so breaks
    // the Base64 below.
    const QStringList fields = publicKeyLine.split(u' ', Qt::SkipEmptyParts);
    // A line holding only a type has no blob to digest.
    if (fields.size() < 2)
        return std::nullopt;
    const auto blob = StrictBase64::decode(fields.at(1).toUtf8());
    if (!blob)
        return std::nullopt;
    const QByteArray digest = sha256(*blob);
    if (digest.isEmpty())
        return std::nullopt;
    // A 32-byte digest is 44 Base64 characters with one "=", so the text after "SHA256:" is 43
    // characters.
    return u"SHA256:"_s + QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

QString SSHKeyIdentity::normalizedAlgorithm(const QString &algorithm)
{
    const QString lowered = TextFolding::trimmed(algorithm).toLower();
    // For example, " RSA " becomes "rsa", and blank text becomes "ed25519".
    return lowered.isEmpty() ? defaultAlgorithm : lowered;
}

SSHKeyIdentity SSHKeyIdentity::normalized(const SSHKeyIdentity &identity)
{
    SSHKeyIdentity copy = identity;
    copy.name = TextFolding::trimmed(identity.name);
    copy.publicKey = TextFolding::trimmed(identity.publicKey);
    copy.algorithm = normalizedAlgorithm(identity.algorithm);
    // A held fingerprint stays as it is, even if it no longer matches the public key.
    if (!copy.fingerprint)
        copy.fingerprint = publicKeyFingerprint(copy.publicKey);
    return copy;
}

bool SSHKeyIdentity::sortsBefore(const SSHKeyIdentity &a, const SSHKeyIdentity &b)
{
    // Ties fall to creation time and then id text, so only records with the same name, time and id
    // compare equal.
    const int byName = TextFolding::compareLocalizedCaseInsensitive(a.listedName(), b.listedName());
    if (byName != 0)
        return byName < 0;
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.idText() < b.idText();
}

QJsonObject SSHKeyIdentity::toJson() const
{
    QJsonObject object{
        {u"id"_s, JsonFields::fromUuid(id)},
        {u"name"_s, name},
        {u"algorithm"_s, algorithm},
        {u"publicKey"_s, publicKey},
        {u"createdAt"_s, JsonFields::fromDate(createdAt)},
        {u"modifiedAt"_s, JsonFields::fromDate(modifiedAt)},
    };
    // Left out when absent; fromJson then derives it again from publicKey.
    if (fingerprint)
        object.insert(u"fingerprint"_s, *fingerprint);
    return object;
}

std::optional<SSHKeyIdentity> SSHKeyIdentity::fromJson(const QJsonObject &object)
{
    using namespace JsonFields;
    SSHKeyIdentity identity;
    QString algorithm;
    std::optional<QDateTime> modifiedAt;
    // The reads short-circuit at the first failure. id, name and publicKey are required, algorithm
    // and createdAt have defaults, and fingerprint and modifiedAt may be missing.
    if (!readRequired(object, "id"_L1, &uuid, identity.id) || !readRequired(object, "name"_L1, &string, identity.name)
        || !readWithDefault(object, "algorithm"_L1, &string, defaultAlgorithm, algorithm)
        || !readRequired(object, "publicKey"_L1, &string, identity.publicKey)
        || !readOptional(object, "fingerprint"_L1, &string, identity.fingerprint)
        || !readWithDefault(object, "createdAt"_L1, &date, ReferenceDate::distantPast(), identity.createdAt)
        || !readOptional(object, "modifiedAt"_L1, &date, modifiedAt))
        return std::nullopt;
    identity.name = TextFolding::trimmed(identity.name);
    identity.publicKey = TextFolding::trimmed(identity.publicKey);
    identity.algorithm = normalizedAlgorithm(algorithm);
    if (!identity.fingerprint)
        identity.fingerprint = publicKeyFingerprint(identity.publicKey);
    // When createdAt was also missing, both dates are the distant-past default.
    identity.modifiedAt = modifiedAt.value_or(identity.createdAt);
    return identity;
}

QByteArray SSHKeyIdentity::encodeList(const QList<SSHKeyIdentity> &identities)
{
    return JsonFields::encodeList(identities);
}

std::optional<QList<SSHKeyIdentity>> SSHKeyIdentity::decodeList(const QByteArray &bytes)
{
    return JsonFields::decodeList<SSHKeyIdentity>(bytes, [](const QJsonValue &element) {
        // A non-object element gives nothing, which fails the whole list.
        return element.isObject() ? fromJson(element.toObject()) : std::nullopt;
    });
}

size_t qHash(const SSHKeyIdentity &identity, size_t seed)
{
    // Covers every field that operator== compares, so equal records hash equal. The optional
    // fingerprint is folded in on top of the first hash.
    const size_t hash = qHashMulti(seed, identity.id, identity.name, identity.algorithm, identity.publicKey);
    return qHashMulti(qHashOptional(identity.fingerprint, hash), identity.createdAt, identity.modifiedAt);
}

std::optional<QString> SSHKeyIdentity::refusal() const
{
    using namespace TextBounds;
    // Checks in this order: name, algorithm, public key, fingerprint. An absent fingerprint is
    // checked as empty text.
    return first({nameRefusal(u"name", name),
                  nameRefusal(u"algorithm", algorithm),
                  lengthRefusal(u"public key", publicKey, TextBounds::publicKey),
                  nameRefusal(u"fingerprint", fingerprintText())});
}

std::optional<QString> SSHKeyIdentity::listRefusal(const QList<SSHKeyIdentity> &identities)
{
    return TextBounds::firstRecordRefusal(identities, u"a key");
}
