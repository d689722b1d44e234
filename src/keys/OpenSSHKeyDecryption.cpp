#include "keys/OpenSSHKeyDecryption.h"

#include "keys/BcryptPbkdf.h"
#include "keys/SSHWireFormat.h"
#include "secrets/SecretWipe.h"

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr qsizetype ivLength = 16;

const EVP_CIPHER *cipherNamed(const QByteArray &name)
{
    if (name == "aes128-ctr")
        return EVP_aes_128_ctr();
    if (name == "aes256-ctr")
        return EVP_aes_256_ctr();
    return nullptr;
}

// AES-CTR over the section with the key and IV that `derived` holds, in
// that order.
std::optional<QByteArray> decrypt(const EVP_CIPHER *cipher, const QByteArray &derived, const QByteArray &section)
{
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    const auto *keyAndIV = reinterpret_cast<const unsigned char *>(derived.constData());
    QByteArray plain(section.size(), '\0');
    int written = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, keyAndIV, keyAndIV + EVP_CIPHER_key_length(cipher)) != 1
        || EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(plain.data()), &written,
                             reinterpret_cast<const unsigned char *>(section.constData()), int(section.size()))
               != 1
        || written != section.size()) {
        SecretWipe::wipe(plain);
        return std::nullopt;
    }
    return plain;
}

bool checkNumbersAgree(const QByteArray &section)
{
    qsizetype offset = 0;
    const auto first = readSSHUInt32(section, offset);
    return first && readSSHUInt32(section, offset) == first;
}

} // namespace

std::optional<QByteArray> plainPrivateSection(const OpenSSHKeyContainer &container,
                                              const std::optional<QString> &passphrase)
{
    if (container.cipherName == "none" && container.kdfName == "none")
        return container.privateSection;
    const EVP_CIPHER *cipher = cipherNamed(container.cipherName);
    qsizetype offset = 0;
    const auto salt = readSSHString(container.kdfOptions, offset);
    const auto rounds = readSSHUInt32(container.kdfOptions, offset);
    if (!cipher || container.kdfName != "bcrypt" || !salt || !rounds || !passphrase)
        return std::nullopt;
    QByteArray passphraseBytes = passphrase->toUtf8();
    std::optional<QByteArray> derived
        = bcryptPbkdf(passphraseBytes, *salt, *rounds, EVP_CIPHER_key_length(cipher) + ivLength);
    SecretWipe::wipe(passphraseBytes);
    if (!derived)
        return std::nullopt;
    std::optional<QByteArray> plain = decrypt(cipher, *derived, container.privateSection);
    SecretWipe::wipe(*derived);
    if (plain && !checkNumbersAgree(*plain)) {
        SecretWipe::wipe(*plain);
        plain.reset();
    }
    return plain;
}
