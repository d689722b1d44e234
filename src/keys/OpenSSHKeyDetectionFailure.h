#pragma once

#include <QString>

#include <optional>

// Why the key type of a pasted private key could not be told: the text is no
// readable OpenSSH container (a key in another format is named as such,
// ForeignPrivateKeyFormat), or its public key names a type the import does
// not know (with the name read from the container when there is one).
class OpenSSHKeyDetectionFailure
{
public:
    enum Kind { unreadableContainer, foreignFormat, unsupportedKeyType };

    // For a text that holds no OpenSSH container.
    static OpenSSHKeyDetectionFailure unreadable(const QString &text);
    // For a container whose public key cannot be read.
    static OpenSSHKeyDetectionFailure unreadable();
    static OpenSSHKeyDetectionFailure unsupported(std::optional<QString> typeName);

    Kind kind() const { return m_kind; }
    const std::optional<QString> &typeName() const { return m_typeName; }
    QString description() const;

    friend bool operator==(const OpenSSHKeyDetectionFailure &, const OpenSSHKeyDetectionFailure &) = default;

private:
    OpenSSHKeyDetectionFailure(Kind kind, std::optional<QString> typeName, QString foreignFormat = {});

    Kind m_kind;
    std::optional<QString> m_typeName;
    // What a key of another format is, and what to do about it.
    QString m_foreignFormat;
};
