#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// OpenSSH's own private-key file: the armour lines around the Base64 of an
// "openssh-key-v1" container holding the cipher and KDF of the private
// section, the KDF options, one public-key blob and the private section.
// Reading checks every length against the bytes that are left, so any input
// either yields a container or nothing.
class OpenSSHKeyContainer
{
public:
    static constexpr QStringView beginMarker = u"-----BEGIN OPENSSH PRIVATE KEY-----";
    static constexpr QStringView endMarker = u"-----END OPENSSH PRIVATE KEY-----";

    QByteArray cipherName;
    QByteArray kdfName;
    QByteArray kdfOptions;
    QByteArray publicKeyBlob;
    QByteArray privateSection;
    // Bytes follow the private section: nothing a key needs, and nothing
    // armouredText() writes.
    bool hasBytesAfterKey = false;

    // The container's bytes: line breaks are dropped wherever they stand, the
    // rest must be the two marker lines around strict Base64, and the bytes
    // must start with the "openssh-key-v1" magic. Returns the bytes after the
    // magic.
    static std::optional<QByteArray> decodeArmour(const QString &text);
    // A whole container with exactly one key.
    static std::optional<OpenSSHKeyContainer> read(const QString &text);

    // The key type named at the start of the public-key blob.
    std::optional<QByteArray> publicKeyTypeName() const;
    // The rounds in bcrypt's KDF options (salt, then rounds); nothing when
    // the options do not hold them.
    std::optional<quint32> bcryptRounds() const;

    // The armoured text as OpenSSH writes it, except that the Base64 stays on
    // one line: begin marker, Base64, end marker, each followed by a line feed.
    QString armouredText() const;
};
