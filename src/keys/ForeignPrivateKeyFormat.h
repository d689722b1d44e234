#pragma once

#include <QString>

#include <optional>

// A whole private key written in a format other than OpenSSH's own: PEM
// ("BEGIN RSA PRIVATE KEY", as ssh-keygen -m PEM writes), PKCS#8 ("BEGIN
// PRIVATE KEY", "BEGIN ENCRYPTED PRIVATE KEY") or PuTTY's .ppk. It is told
// from its armour lines or its header alone and nothing of it is decoded:
// such a key is named, with how to rewrite it in the OpenSSH format, where
// a text that is no key at all is called invalid. The key reader's formats
// stay what they are.
class ForeignPrivateKeyFormat
{
public:
    // Nothing unless the text (trimmed) is a whole key of such a format: its
    // begin and end lines around Base64 (line breaks lost in a paste or
    // not), or PuTTY's header and sections.
    static std::optional<ForeignPrivateKeyFormat> of(const QString &text);

    // What the key is and what to do about it, for the person. Names no
    // file: the key came as text.
    QString description() const;

private:
    enum class Format { pem, pkcs8, putty };
    enum class KeyType { unknown, rsa, ed25519, other };

    ForeignPrivateKeyFormat(Format format, KeyType type, QString typeName, bool isEncrypted);

    static std::optional<ForeignPrivateKeyFormat> ofArmoured(const QString &text);
    // Whether the Base64 between the armour lines is encrypted, as its
    // headers say; nothing when it is no Base64.
    static std::optional<bool> isEncryptedBody(const QString &body);
    static std::optional<ForeignPrivateKeyFormat> ofPutty(const QStringList &lines);

    Format m_format;
    KeyType m_type;
    // "RSA", "ECDSA", ...: empty when the format does not say.
    QString m_typeName;
    bool m_isEncrypted;
};
