#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The public record of a reusable SSH key, as listed in "ssh-keys.json".
// The private key and its passphrase are never part of it: they live in the
// secret store under "ssh-key:<ID>#privateKey" and "ssh-key:<ID>#passphrase".
class SSHKeyIdentity
{
    Q_GADGET
    QML_VALUE_TYPE(sshKeyIdentity)
    /// The key's id as upper-case UUID text.
    Q_PROPERTY(QString id READ idText CONSTANT)
    /// The display name; may be empty, which lists as "Untitled Key".
    Q_PROPERTY(QString name MEMBER name)
    /// "ed25519" or "rsa" for every key made or imported here.
    Q_PROPERTY(QString algorithm MEMBER algorithm)
    /// The OpenSSH public-key line, ready for authorized_keys.
    Q_PROPERTY(QString publicKey MEMBER publicKey)
    /// "SHA256:..." or an empty string when none could be computed.
    Q_PROPERTY(QString fingerprint READ fingerprintText CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)
    Q_PROPERTY(QDateTime modifiedAt MEMBER modifiedAt)

public:
    QUuid id;
    QString name;
    QString algorithm;
    QString publicKey;
    std::optional<QString> fingerprint;
    QDateTime createdAt;
    QDateTime modifiedAt;

    QString idText() const;
    QString fingerprintText() const { return fingerprint.value_or(QString()); }
    // The name as lists order and compare it: "Untitled Key" when empty.
    QString listedName() const;

    // "ssh-ed25519 <Base64 of the key blob>" and, when the trimmed comment is
    // not empty, a space and that comment. `rawPublicKey` is the 32-byte key.
    static QString openSSHPublicKeyLine(const QByteArray &rawPublicKey, const QString &comment);
    // The comment's words joined by "-", so it stays one field of the line.
    static QString sanitizedComment(const QString &comment);
    // "SHA256:" and the unpadded Base64 digest of the line's second field,
    // which must be strict Base64; the type and the comment play no part.
    static std::optional<QString> publicKeyFingerprint(const QString &publicKeyLine);
    static QString normalizedAlgorithm(const QString &algorithm);
    // Trimmed name and public key, normalised algorithm, and a fingerprint
    // computed from the public key when none is held.
    static SSHKeyIdentity normalized(const SSHKeyIdentity &identity);
    // The key-list order: name (empty as "Untitled Key") in the user's
    // locale without case, then creation time, then id text.
    static bool sortsBefore(const SSHKeyIdentity &a, const SSHKeyIdentity &b);

    QJsonObject toJson() const;
    // Nothing when a required key is missing or any value has the wrong type.
    static std::optional<SSHKeyIdentity> fromJson(const QJsonObject &object);

    // The file form: one compact JSON array of identities.
    static QByteArray encodeList(const QList<SSHKeyIdentity> &identities);
    // Nothing when the bytes are not such an array or any element fails.
    static std::optional<QList<SSHKeyIdentity>> decodeList(const QByteArray &bytes);
    // Why the record cannot be saved nor read (a text past its TextBounds
    // bound), as a clause; nothing when it can. listRefusal: the first of a
    // list's, said of its file.
    std::optional<QString> refusal() const;
    static std::optional<QString> listRefusal(const QList<SSHKeyIdentity> &identities);

    friend bool operator==(const SSHKeyIdentity &a, const SSHKeyIdentity &b) = default;
};

size_t qHash(const SSHKeyIdentity &identity, size_t seed = 0);
