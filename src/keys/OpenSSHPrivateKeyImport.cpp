#include "keys/OpenSSHPrivateKeyImport.h"

#include "keys/Ed25519PrivateKey.h"
#include "keys/OpenSSHKeyContainer.h"
#include "keys/OpenSSHKeyDecryption.h"
#include "keys/OpenSSHKeyDetectionFailure.h"
#include "keys/OpenSSHKeyType.h"
#include "keys/PrivateKeySignatureCheck.h"
#include "keys/RSAPrivateNumbers.h"
#include "keys/SSHKeyIdentity.h"
#include "keys/SSHWireFormat.h"
#include "secrets/SecretWipe.h"
#include "common/TextFolding.h"

#include <QPromise>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThreadPool>

#include <libssh/libssh.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::variant<OpenSSHKeyType, OpenSSHKeyDetectionFailure> keyTypeOf(const OpenSSHKeyContainer &container)
{
    const auto typeName = container.publicKeyTypeName();
    if (!typeName)
        return OpenSSHKeyDetectionFailure::unreadable();
    if (const auto type = openSSHKeyTypeFromName(*typeName))
        return *type;
    const auto name = decodeUtf8(*typeName);
    return OpenSSHKeyDetectionFailure::unsupported(name && !name->isEmpty() ? name : std::nullopt);
}

// libssh reads more ciphers than these; keys it could read but that use
// another cipher are refused with the cipher's name, another KDF the same
// way as unreadable keys.
const QList<QByteArray> supportedCiphers{"none", "aes128-ctr", "aes256-ctr"};

bool hasSupportedEncryption(const OpenSSHKeyContainer &container)
{
    static const QList<QByteArray> kdfs{"none", "bcrypt"};
    return supportedCiphers.contains(container.cipherName) && kdfs.contains(container.kdfName);
}

// The cipher's name as shown in a message: a name from a file is shown only
// when it looks like one.
QString cipherDisplayName(const QByteArray &name)
{
    const bool printable = !name.isEmpty() && name.size() <= 64
                           && std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; });
    return printable ? QString::fromLatin1(name) : u"an unknown cipher"_s;
}

std::optional<SSHKeyImportError> encryptionProblem(const OpenSSHKeyContainer &container)
{
    if (!supportedCiphers.contains(container.cipherName))
        return SSHKeyImportError(SSHKeyImportError::unsupportedCipher, cipherDisplayName(container.cipherName));
    if (container.kdfName == "bcrypt") {
        const auto rounds = container.bcryptRounds();
        if (rounds && *rounds > maximumBcryptRounds)
            return SSHKeyImportError(SSHKeyImportError::excessiveKeyDerivation, QString::number(*rounds));
    }
    return std::nullopt;
}

// The key as libssh reads it from a file's private section in plain bytes
// (decrypted here, so that the passphrase's costly derivation runs once);
// null when it cannot be read.
SSHKeyPointer readPrivateKey(const OpenSSHKeyContainer &container, const QByteArray &plainSection)
{
    OpenSSHKeyContainer plain = container;
    plain.cipherName = plain.kdfName = "none";
    plain.kdfOptions.clear();
    plain.privateSection = plainSection;
    QString text = plain.armouredText();
    QByteArray textBytes = text.toUtf8();
    SecretWipe::wipe(plain.privateSection);
    SecretWipe::wipe(text);
    ssh_key key = nullptr;
    const int status = ssh_pki_import_privkey_base64(textBytes.constData(), nullptr, nullptr, nullptr, &key);
    SecretWipe::wipe(textBytes);
    SSHKeyPointer owned(key, &ssh_key_free);
    if (status != SSH_OK)
        owned.reset();
    return owned;
}

// The public-key blob of a key read by libssh, split into its SSH strings.
std::optional<QList<QByteArray>> publicKeyFields(ssh_key privateKey, int count)
{
    ssh_key publicKey = nullptr;
    if (ssh_pki_export_privkey_to_pubkey(privateKey, &publicKey) != SSH_OK)
        return std::nullopt;
    const SSHKeyPointer owned(publicKey, &ssh_key_free);
    char *base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(publicKey, &base64) != SSH_OK)
        return std::nullopt;
    const QByteArray blob = QByteArray::fromBase64(QByteArray(base64));
    ssh_string_free_char(base64);
    QList<QByteArray> fields;
    qsizetype offset = 0;
    for (int i = 0; i < count; ++i) {
        const auto field = readSSHString(blob, offset);
        if (!field)
            return std::nullopt;
        fields.append(*field);
    }
    return fields;
}

void wipeFields(QList<QByteArray> &fields)
{
    for (QByteArray &field : fields)
        SecretWipe::wipe(field);
}

// The fields of a private section after its two check numbers, the key
// type first; nothing when the check numbers differ or a field is cut short.
std::optional<QList<QByteArray>> privateKeyFields(const QByteArray &section, int count)
{
    qsizetype offset = 0;
    const auto check = readSSHUInt32(section, offset);
    if (!check || readSSHUInt32(section, offset) != check)
        return std::nullopt;
    QList<QByteArray> fields;
    for (int i = 0; i < count; ++i) {
        auto field = readSSHString(section, offset);
        if (!field) {
            wipeFields(fields);
            return std::nullopt;
        }
        fields.append(std::move(*field));
    }
    return fields;
}

// The public key that an Ed25519 key's seed gives, when the public key that
// its private section states beside the seed (on its own, and again after
// the seed as the secret's second half) is that one; nothing otherwise. A
// signature made with the seed never verifies under another public key, and
// OpenSSH signs with the secret's second half as the public key.
std::optional<QByteArray> ed25519PublicKeyOfSeed(const QByteArray &section)
{
    std::optional<QList<QByteArray>> fields = privateKeyFields(section, 3);
    std::optional<QByteArray> derivedKey;
    if (fields && fields->at(0) == "ssh-ed25519" && fields->at(2).size() == 64) {
        const QByteArray &statedKey = fields->at(1);
        const QByteArrayView secret(fields->at(2));
        derivedKey = Ed25519PrivateKey::publicKeyOfSeed(secret.first(32));
        if (derivedKey != statedKey || secret.sliced(32) != statedKey)
            derivedKey.reset();
    }
    if (fields)
        wipeFields(*fields);
    return derivedKey;
}

// Whether an RSA key's private section states numbers that belong together
// (rsaPrivateNumbersAgree).
bool rsaPrivateSectionAgrees(const QByteArray &section)
{
    std::optional<QList<QByteArray>> fields = privateKeyFields(section, 7);
    const bool agree = fields && fields->takeFirst() == "ssh-rsa" && rsaPrivateNumbersAgree(*fields);
    if (fields)
        wipeFields(*fields);
    return agree;
}

QByteArray ed25519PublicKeyBlob(const QByteArray &rawPublicKey)
{
    QByteArray blob;
    appendSSHString(blob, "ssh-ed25519");
    appendSSHString(blob, rawPublicKey);
    return blob;
}

// The "ssh-rsa" blob rebuilt from the key's exponent and modulus.
std::optional<QByteArray> rsaPublicKeyBlob(ssh_key key)
{
    if (ssh_key_type(key) != SSH_KEYTYPE_RSA)
        return std::nullopt;
    const auto fields = publicKeyFields(key, 3);
    if (!fields || fields->at(0) != "ssh-rsa")
        return std::nullopt;
    QByteArray blob;
    appendSSHString(blob, "ssh-rsa");
    appendSSHMPInt(blob, fields->at(1));
    appendSSHMPInt(blob, fields->at(2));
    return blob;
}

QString rsaPublicKeyLine(const QByteArray &blob, const QString &comment)
{
    QString line = u"ssh-rsa "_s + QString::fromLatin1(blob.toBase64());
    if (!comment.isEmpty())
        line += u' ' + comment;
    return line;
}

SSHKeyImportError readFailure(OpenSSHKeyType type, bool encrypted)
{
    if (encrypted)
        return SSHKeyImportError::incorrectPassphrase;
    return {SSHKeyImportError::invalidPrivateKey, u"The %1 private key could not be read"_s.arg(displayName(type))};
}

// The person would copy the public key to servers: one the private key does
// not give would never let them sign in with it.
SSHKeyImportError halvesDiffer()
{
    return {SSHKeyImportError::invalidPrivateKey,
            u"the public key in this file does not belong to its private key. The file is damaged or was "
            u"altered; use the key file that ssh-keygen wrote."_s};
}

// The key as libssh reads it, once the halves agree in the file's own bytes:
// libssh keeps an Ed25519 key as its seed alone and rebuilds the rest from
// it, and takes the numbers of an RSA key as they come. OpenSSH refuses a
// file whose halves disagree, and a public key the private key does not give
// would never let the person sign in with it.
std::variant<SSHKeyPointer, SSHKeyImportError> readCheckedKey(const OpenSSHKeyContainer &container,
                                                              OpenSSHKeyType type,
                                                              const std::optional<QString> &passphrase,
                                                              bool encrypted)
{
    std::optional<QByteArray> section =
        hasSupportedEncryption(container) ? plainPrivateSection(container, passphrase) : std::nullopt;
    const auto wipeSection = qScopeGuard([&] {
        if (section)
            SecretWipe::wipe(*section);
    });
    SSHKeyPointer key = section ? readPrivateKey(container, *section) : SSHKeyPointer(nullptr, &ssh_key_free);
    if (!key)
        return readFailure(type, encrypted);
    if (type == OpenSSHKeyType::ed25519) {
        const auto rawPublicKey = ed25519PublicKeyOfSeed(*section);
        if (!rawPublicKey || ed25519PublicKeyBlob(*rawPublicKey) != container.publicKeyBlob)
            return halvesDiffer();
        return key;
    }
    const auto blob = rsaPublicKeyBlob(key.get());
    if (!blob)
        return SSHKeyImportError(SSHKeyImportError::invalidPrivateKey,
                                 u"Could not read the RSA public key material."_s);
    // A signature shows that libssh's key signs for the modulus the file
    // states.
    if (*blob != container.publicKeyBlob || !rsaPrivateSectionAgrees(*section)
        || !privateKeySignsForItsPublicKey(key.get()))
        return halvesDiffer();
    return key;
}

} // namespace

std::optional<OpenSSHKeyHeader> readOpenSSHKeyHeader(const QString &text)
{
    const auto bytes = OpenSSHKeyContainer::decodeArmour(text);
    if (!bytes)
        return std::nullopt;
    qsizetype offset = 0;
    const auto cipherName = readSSHString(*bytes, offset);
    const auto kdfName = readSSHString(*bytes, offset);
    if (!cipherName || !kdfName)
        return std::nullopt;
    auto cipher = decodeUtf8(*cipherName);
    auto kdf = decodeUtf8(*kdfName);
    if (!cipher || !kdf)
        return std::nullopt;
    return OpenSSHKeyHeader{std::move(*cipher), std::move(*kdf)};
}

std::optional<SSHKeyImportError> openSSHKeyEncryptionProblem(const QString &text)
{
    const auto container = OpenSSHKeyContainer::read(text);
    return container ? encryptionProblem(*container) : std::nullopt;
}

std::optional<bool> isEncryptedOpenSSHKey(const QString &text)
{
    const QString trimmed = TextFolding::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto header = readOpenSSHKeyHeader(trimmed);
    if (!header)
        return std::nullopt;
    return header->isEncrypted();
}

std::variant<OpenSSHKeyType, OpenSSHKeyDetectionFailure> detectOpenSSHKeyType(const QString &text)
{
    const auto container = OpenSSHKeyContainer::read(text);
    if (!container)
        return OpenSSHKeyDetectionFailure::unreadable(text);
    return keyTypeOf(*container);
}

bool isOversizedPrivateKeyText(const QString &text)
{
    // UTF-8 takes at least one byte per UTF-16 unit and at most three.
    if (text.size() > maximumPrivateKeyTextSize)
        return true;
    return text.size() * 3 > maximumPrivateKeyTextSize && text.toUtf8().size() > maximumPrivateKeyTextSize;
}

QString privateKeyTextToStore(const QString &text)
{
    const QString trimmed = TextFolding::trimmed(text);
    const auto container = OpenSSHKeyContainer::read(trimmed);
    return container && container->hasBytesAfterKey ? TextFolding::trimmed(container->armouredText()) : text;
}

std::variant<SSHKeyImportResult, SSHKeyImportError> parseOpenSSHPrivateKey(const QString &text,
                                                                          const std::optional<QString> &passphrase,
                                                                          const QString &comment)
{
    if (isOversizedPrivateKeyText(text))
        return SSHKeyImportError(SSHKeyImportError::invalidPrivateKey,
                                 u"The text is too large to be a private key (over 1 MiB)."_s);
    const QString trimmed = TextFolding::trimmed(text);
    if (trimmed.isEmpty())
        return SSHKeyImportError::emptyPrivateKey;

    const auto container = OpenSSHKeyContainer::read(trimmed);
    if (!container)
        return SSHKeyImportError::fromDetectionFailure(OpenSSHKeyDetectionFailure::unreadable(trimmed));
    const auto detected = keyTypeOf(*container);
    if (const auto *failure = std::get_if<OpenSSHKeyDetectionFailure>(&detected))
        return SSHKeyImportError::fromDetectionFailure(*failure);
    const OpenSSHKeyType type = std::get<OpenSSHKeyType>(detected);
    // Before the passphrase is asked for, and before any work on it.
    if (const auto problem = encryptionProblem(*container))
        return *problem;

    const bool encrypted = isEncryptedOpenSSHKey(trimmed).value_or(false);
    const bool hasPassphrase = passphrase && !passphrase->isEmpty();
    if (encrypted && !hasPassphrase)
        return SSHKeyImportError::passphraseRequired;
    const std::optional<QString> readerPassphrase = hasPassphrase ? passphrase : std::nullopt;
    const QString sanitizedComment = SSHKeyIdentity::sanitizedComment(comment);

    if (type != OpenSSHKeyType::ed25519 && type != OpenSSHKeyType::rsa)
        return SSHKeyImportError(SSHKeyImportError::unsupportedKeyType, displayName(type));

    const auto checked = readCheckedKey(*container, type, readerPassphrase, encrypted);
    if (const auto *error = std::get_if<SSHKeyImportError>(&checked))
        return *error;

    // The public key shown and stored is the file's own, which the check
    // found to be the one its private half gives.
    SSHKeyImportResult result;
    if (type == OpenSSHKeyType::ed25519) {
        // Its blob ends with the raw 32-byte key.
        result.algorithm = u"ed25519"_s;
        result.publicKey = SSHKeyIdentity::openSSHPublicKeyLine(container->publicKeyBlob.last(32), sanitizedComment);
    } else {
        result.algorithm = u"rsa"_s;
        result.publicKey = rsaPublicKeyLine(container->publicKeyBlob, sanitizedComment);
    }
    result.normalizedPrivateKeyPEM = TextFolding::trimmed(privateKeyTextToStore(trimmed));
    if (encrypted)
        result.passphrase = passphrase;
    return result;
}

std::variant<SSHKeyPointer, SSHKeyImportError> readOpenSSHPrivateKeyToSignIn(const QString &text,
                                                                             const std::optional<QString> &passphrase)
{
    const QString trimmed = TextFolding::trimmed(text);
    const auto container = OpenSSHKeyContainer::read(trimmed);
    if (!container)
        return SSHKeyImportError::fromDetectionFailure(OpenSSHKeyDetectionFailure::unreadable(trimmed));
    const auto detected = keyTypeOf(*container);
    if (const auto *failure = std::get_if<OpenSSHKeyDetectionFailure>(&detected))
        return SSHKeyImportError::fromDetectionFailure(*failure);
    const bool encrypted = isEncryptedOpenSSHKey(trimmed).value_or(false);
    const bool hasPassphrase = passphrase && !passphrase->isEmpty();
    return readCheckedKey(*container, std::get<OpenSSHKeyType>(detected), hasPassphrase ? passphrase : std::nullopt,
                          encrypted);
}

QFuture<std::variant<SSHKeyImportResult, SSHKeyImportError>>
parseOpenSSHPrivateKeyInBackground(const QString &text, const std::optional<QString> &passphrase,
                                   const QString &comment)
{
    auto parsing = std::make_shared<QPromise<std::variant<SSHKeyImportResult, SSHKeyImportError>>>();
    QFuture<std::variant<SSHKeyImportResult, SSHKeyImportError>> parsed = parsing->future();
    parsing->start();
    QThreadPool::globalInstance()->start([parsing, text, passphrase, comment] {
        parsing->addResult(parseOpenSSHPrivateKey(text, passphrase, comment));
        parsing->finish();
    });
    return parsed;
}
