#pragma once

#include <QString>

class OpenSSHKeyDetectionFailure;

// Why a private key was not imported or a key was not added; the import sheet
// and the host editor show `errorDescription()` unchanged.
class SSHKeyImportError
{
public:
    enum Case {
        unsupportedKeyType, // payload: the key type's name
        invalidPrivateKey, // payload: the reason
        // A key in a format the reader does not take. Payload: what it is and
        // how to rewrite it (ForeignPrivateKeyFormat).
        foreignKeyFormat,
        emptyPrivateKey,
        passphraseRequired,
        incorrectPassphrase,
        // The private section is encrypted with a cipher the key reader
        // cannot decrypt. Payload: the cipher's name.
        unsupportedCipher,
        // The KDF asks for more bcrypt rounds than a key may
        // (maximumBcryptRounds). Payload: the number of rounds.
        excessiveKeyDerivation,
        // The private half could not be written to the secret store, so the
        // key was not added at all.
        privateKeyNotStored,
    };

    SSHKeyImportError(Case c, QString payload = {});

    static SSHKeyImportError fromDetectionFailure(const OpenSSHKeyDetectionFailure &failure);

    Case value() const { return m_case; }
    const QString &payload() const { return m_payload; }
    QString errorDescription() const;

    friend bool operator==(const SSHKeyImportError &, const SSHKeyImportError &) = default;

private:
    Case m_case;
    QString m_payload;
};
