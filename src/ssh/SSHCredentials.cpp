#include "ssh/SSHCredentials.h"

#include "common/VisibleText.h"
#include "records/Host.h"
#include "secrets/KeychainSecrets.h"
#include "keys/OpenSSHKeyDetectionFailure.h"
#include "keys/OpenSSHKeyType.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "secrets/SecretWipe.h"
#include "common/TextFolding.h"
#include "ssh/SSHConnectionError.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

using Kind = SSHConnectionError::Kind;

OpenSSHKeyType detectKeyType(const QString &keyText)
{
    const auto detected = detectOpenSSHKeyType(keyText);
    if (const auto *failure = std::get_if<OpenSSHKeyDetectionFailure>(&detected)) {
        if (failure->kind() == OpenSSHKeyDetectionFailure::unsupportedKeyType && failure->typeName())
            throw SSHConnectionError::unsupportedKeyType(*failure->typeName());
        throw SSHConnectionError::invalidPrivateKey(failure->description());
    }
    return std::get<OpenSSHKeyType>(detected);
}

// Why the items could not be read, where one could not: a cancelled
// presence check, a locked keyring, or a keyring out of reach. A missing item
// is no failure here (the caller knows which items it needs).
std::optional<Kind> readFailure(const QList<KeychainSecrets::ReadResult> &read)
{
    using Status = KeychainSecrets::Status;
    std::optional<Kind> failure;
    for (const KeychainSecrets::ReadResult &result : read) {
        switch (result.status) {
        case Status::Success:
        case Status::NotFound:
            break;
        case Status::Cancelled:
            return Kind::PresenceCheckCancelled;
        case Status::AccessDenied:
            failure = Kind::KeyringLocked;
            break;
        default:
            failure = failure.value_or(Kind::KeyringUnreadable);
        }
    }
    return failure;
}

// The items' values (none for a missing item); fails when they could not be
// read, so that a locked keyring or a cancelled check is not told as a
// missing item.
QList<std::optional<QString>> readValues(const QStringList &accounts, const std::optional<QString> &prompt)
{
    QList<KeychainSecrets::ReadResult> read = KeychainSecrets::readTogether(accounts, prompt);
    const std::optional<Kind> failure = readFailure(read);
    QList<std::optional<QString>> values;
    for (KeychainSecrets::ReadResult &result : read)
        values.append(result.isFound() ? std::optional<QString>(std::move(result.value)) : std::nullopt);
    if (failure) {
        for (std::optional<QString> &value : values)
            SecretWipe::wipe(value);
        throw SSHConnectionError(*failure);
    }
    return values;
}

// `missing` is the failure when the key item is not there.
SSHAuthenticationMethod keyMethod(const Host &host, const QString &privateKeyAccount,
                                  const QString &passphraseAccount, const std::optional<QString> &prompt,
                                  Kind missing)
{
    // One question for the key and its passphrase: the person confirms a
    // connection, not each item it needs.
    QList<std::optional<QString>> read = readValues({privateKeyAccount, passphraseAccount}, prompt);
    std::optional<QString> privateKey = std::move(read[0]);
    std::optional<QString> passphrase = std::move(read[1]);
    const auto wipeTexts = qScopeGuard([&] {
        SecretWipe::wipe(privateKey);
        SecretWipe::wipe(passphrase);
    });
    // A blank item (an earlier version saved one for an empty field) is no
    // key: say so rather than call it corrupted.
    if (!privateKey || TextFolding::trimmed(*privateKey).isEmpty())
        throw SSHConnectionError(missing);
    return SSHCredentials::privateKeyMethod(host, *privateKey, passphrase);
}

} // namespace

SSHAuthenticationMethod SSHCredentials::authenticationMethod(const Host &host)
{
    const std::optional<QString> prompt = host.requireBiometrics
        ? std::optional(u"Authenticate to connect to "_s + VisibleText::isolated(host.name))
        : std::nullopt;
    if (host.authMethod == AuthMethod::password) {
        std::optional<QString> password
            = std::move(readValues({KeychainSecrets::account(host.id, KeychainSecretKind::password)}, prompt)[0]);
        // An empty item is no password: say so rather than offer it.
        if (!password || password->isEmpty())
            throw SSHConnectionError(Kind::MissingCredential);
        SSHAuthenticationMethod method = SSHAuthenticationMethod::password(host.username, *password);
        SecretWipe::wipe(password);
        return method;
    }
    // A reusable key that has lost its private half does not fall back to a
    // key stored on the host.
    if (host.keyIdentityID)
        return keyMethod(host, KeychainSecrets::keyAccount(*host.keyIdentityID, KeychainSecretKind::privateKey),
                         KeychainSecrets::keyAccount(*host.keyIdentityID, KeychainSecretKind::passphrase), prompt,
                         Kind::SavedKeyMissing);
    return keyMethod(host, KeychainSecrets::account(host.id, KeychainSecretKind::privateKey),
                     KeychainSecrets::account(host.id, KeychainSecretKind::passphrase), prompt,
                     Kind::MissingCredential);
}

SSHAuthenticationMethod SSHCredentials::privateKeyMethod(const Host &host, const QString &privateKey,
                                                         const std::optional<QString> &passphrase)
{
    QString keyText = TextFolding::trimmed(privateKey);
    const auto wipeKeyText = qScopeGuard([&] { SecretWipe::wipe(keyText); });
    const bool hasPassphrase = passphrase && !passphrase->isEmpty();
    const OpenSSHKeyType type = detectKeyType(keyText);
    // Before any work on the passphrase: libssh's key derivation cannot be
    // cancelled.
    if (const auto problem = openSSHKeyEncryptionProblem(keyText))
        throw SSHConnectionError::invalidPrivateKey(problem->errorDescription());
    const bool encrypted = isEncryptedOpenSSHKey(keyText).value_or(false);
    if (encrypted && !hasPassphrase)
        throw SSHConnectionError(Kind::PassphraseRequired);
    if (type != OpenSSHKeyType::ed25519 && type != OpenSSHKeyType::rsa)
        throw SSHConnectionError::unsupportedKeyType(displayName(type));

    // The stored key was checked when it was added; it is checked again, as
    // a key stored before that check may have halves that disagree.
    auto read = readOpenSSHPrivateKeyToSignIn(keyText, hasPassphrase ? passphrase : std::nullopt);
    if (const auto *error = std::get_if<SSHKeyImportError>(&read)) {
        if (error->value() == SSHKeyImportError::incorrectPassphrase)
            throw SSHConnectionError(Kind::IncorrectPassphrase);
        if (error->value() == SSHKeyImportError::invalidPrivateKey)
            throw SSHConnectionError::invalidPrivateKey(error->payload());
        throw SSHConnectionError::invalidPrivateKey(error->errorDescription());
    }
    ssh_key key = std::get<SSHKeyPointer>(read).release();
    return SSHAuthenticationMethod::privateKey(host.username, key);
}
