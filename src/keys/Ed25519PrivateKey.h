#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

// A freshly generated Ed25519 key and its OpenSSH private-key text. The seed
// is wiped when the object goes away.
class Ed25519PrivateKey
{
public:
    // Nothing only when the system's random source or OpenSSL fails.
    static std::optional<Ed25519PrivateKey> generate();

    // The 32-byte public key that a 32-byte seed gives; nothing for a seed of
    // another size.
    static std::optional<QByteArray> publicKeyOfSeed(QByteArrayView seed);

    Ed25519PrivateKey(const Ed25519PrivateKey &) = delete;
    Ed25519PrivateKey &operator=(const Ed25519PrivateKey &) = delete;
    Ed25519PrivateKey(Ed25519PrivateKey &&other) noexcept;
    ~Ed25519PrivateKey();

    // The 32-byte public key.
    QByteArray rawPublicKey() const;

    // An unencrypted "openssh-key-v1" key with this comment, as OpenSSH
    // itself writes one, with the Base64 on one line.
    QString openSSHPrivateKeyText(const QString &comment) const;

private:
    Ed25519PrivateKey() = default;

    std::array<unsigned char, 32> m_seed{};
    std::array<unsigned char, 32> m_publicKey{};
    // Written twice at the start of the private section; a reader that
    // decrypted the section finds them equal.
    quint32 m_checkNumber = 0;
};
