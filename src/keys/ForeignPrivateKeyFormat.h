#pragma once

#include <QString>

#include <optional>
#include <utility>

// A whole private key written in a format other than OpenSSH's own: PEM
// ("BEGIN RSA PRIVATE KEY", as ssh-keygen -m PEM writes), PKCS#8 ("BEGIN
// PRIVATE KEY", "BEGIN ENCRYPTED PRIVATE KEY") or PuTTY's .ppk. It is told
// from its armour lines or its header, and of an unencrypted PKCS#8 key the
// algorithm it names: such a key is named, with how to rewrite it in the
// OpenSSH format where the rewritten key is read, where a text that is no
// key at all is called invalid. The key reader's formats stay what they
// are.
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
    // `unknown`: the key does not say (an encrypted PKCS#8 key); `other`: a
    // type that no rewrite makes readable here.
    enum class KeyType { unknown, rsa, ed25519, other };

    // What lies between the armour lines.
    struct Body
    {
        // As its headers say.
        bool isEncrypted = false;
        QString base64;
    };

    ForeignPrivateKeyFormat(Format format, KeyType type, QString typeName, bool isEncrypted);

    static std::optional<ForeignPrivateKeyFormat> ofArmoured(const QString &text);
    // Nothing when it is no Base64.
    static std::optional<Body> bodyOf(const QString &body);
    // The type named by an unencrypted PKCS#8 key's algorithm, with its
    // name for the person (empty for one without a name here).
    static std::pair<KeyType, QString> pkcs8KeyType(const QByteArray &der);
    static std::optional<ForeignPrivateKeyFormat> ofPutty(const QStringList &lines);

    Format m_format;
    KeyType m_type;
    // "RSA", "ECDSA", ...: empty when the format does not say.
    QString m_typeName;
    bool m_isEncrypted;
};
