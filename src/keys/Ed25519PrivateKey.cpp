#include "keys/Ed25519PrivateKey.h"

#include "keys/OpenSSHKeyContainer.h"
#include "keys/SSHWireFormat.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

const QByteArray keyTypeName = "ssh-ed25519";
// Unencrypted sections are padded to the 8-byte block of the "none" cipher.
constexpr qsizetype paddingBlock = 8;

QByteArrayView view(const std::array<unsigned char, 32> &bytes)
{
    return QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

std::optional<Ed25519PrivateKey> Ed25519PrivateKey::generate()
{
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY *generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &generated) != 1)
        return std::nullopt;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(generated, &EVP_PKEY_free);

    Ed25519PrivateKey key;
    size_t seedLength = key.m_seed.size();
    size_t publicLength = key.m_publicKey.size();
    if (EVP_PKEY_get_raw_private_key(pkey.get(), key.m_seed.data(), &seedLength) != 1 || seedLength != 32
        || EVP_PKEY_get_raw_public_key(pkey.get(), key.m_publicKey.data(), &publicLength) != 1
        || publicLength != 32
        || RAND_bytes(reinterpret_cast<unsigned char *>(&key.m_checkNumber), sizeof key.m_checkNumber) != 1)
        return std::nullopt;
    return key;
}

std::optional<QByteArray> Ed25519PrivateKey::publicKeyOfSeed(QByteArrayView seed)
{
    if (seed.size() != 32)
        return std::nullopt;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(seed.data()),
                                     size_t(seed.size())),
        &EVP_PKEY_free);
    QByteArray publicKey(32, Qt::Uninitialized);
    size_t publicLength = size_t(publicKey.size());
    if (!pkey
        || EVP_PKEY_get_raw_public_key(pkey.get(), reinterpret_cast<unsigned char *>(publicKey.data()), &publicLength)
               != 1
        || publicLength != 32)
        return std::nullopt;
    return publicKey;
}

Ed25519PrivateKey::Ed25519PrivateKey(Ed25519PrivateKey &&other) noexcept
    : m_seed(other.m_seed)
    , m_publicKey(other.m_publicKey)
    , m_checkNumber(other.m_checkNumber)
{
    OPENSSL_cleanse(other.m_seed.data(), other.m_seed.size());
}

Ed25519PrivateKey::~Ed25519PrivateKey()
{
    OPENSSL_cleanse(m_seed.data(), m_seed.size());
}

QByteArray Ed25519PrivateKey::rawPublicKey() const
{
    return view(m_publicKey).toByteArray();
}

QString Ed25519PrivateKey::openSSHPrivateKeyText(const QString &comment) const
{
    OpenSSHKeyContainer container;
    container.cipherName = "none";
    container.kdfName = "none";
    appendSSHString(container.publicKeyBlob, keyTypeName);
    appendSSHString(container.publicKeyBlob, view(m_publicKey));

    // OpenSSH's private half of an Ed25519 key is the seed followed by the
    // public key.
    QByteArray secret = view(m_seed).toByteArray() + view(m_publicKey).toByteArray();
    QByteArray &section = container.privateSection;
    section.reserve(256);
    appendSSHUInt32(section, m_checkNumber);
    appendSSHUInt32(section, m_checkNumber);
    appendSSHString(section, keyTypeName);
    appendSSHString(section, view(m_publicKey));
    appendSSHString(section, secret);
    appendSSHString(section, comment.toUtf8());
    for (char pad = 1; section.size() % paddingBlock != 0; ++pad)
        section.append(pad);
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));

    const QString text = container.armouredText();
    OPENSSL_cleanse(section.data(), size_t(section.size()));
    return text;
}
