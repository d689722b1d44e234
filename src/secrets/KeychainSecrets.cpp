/*
 * Builds account names from owner ids and kinds, and forwards saves, reads and removals to
 * SecretStore::shared() under one service name. Each of these reports Unavailable when there is no
 * store. Every read goes through readTogether, which decodes each stored item from UTF-8 and wipes
 * its raw bytes; the single-item and async reads wrap it. Async forms run the synchronous call
 * through onWorker, and bulk removals go through deleteAccounts.
 */
#include "secrets/KeychainSecrets.h"

#include "common/UuidText.h"
#include "platform/WorkerFuture.h"

#include <QStringDecoder>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

using Status = KeychainSecrets::Status;

QString accountOf(const QString &owner, KeychainSecretKind kind)
{
    // For example, a key's owner "ssh-key:" plus its id, with privateKey, gives that owner
    // followed by "#privateKey".
    return owner + u'#' + keychainSecretKindName(kind);
}

Status saveToStore(const QString &value, const QString &account, bool requiresUserPresence)
{
    SecretStore *store = SecretStore::shared();
    if (!store)
        return Status::Unavailable;
    // The value is stored as its UTF-8 bytes.
    return store->save(KeychainSecrets::service(), account, value.toUtf8(), requiresUserPresence);
}

// The stored bytes as text, wiped once decoded; bytes that are not UTF-8 are
// a failed read.
KeychainSecrets::ReadResult decoded(SecretStore::ReadResult &stored)
{
    // A read that did not succeed keeps the store's status, with empty text.
    if (!stored.isFound())
        return {stored.status, {}};
    // A stateless decoder makes hasError cover the whole buffer in one call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = utf8(stored.data);
    // The raw bytes are zeroed whether or not decoding succeeded.
    stored.data.fill('\0');
    if (utf8.hasError()) {
        // Any partly decoded text is zeroed before it is dropped.
        value.fill(u'\0');
        return {Status::Failed, {}};
    }
    return {Status::Success, std::move(value)};
}

// Removes every account, going on past failures; the first one is reported.
Status deleteAccounts(std::initializer_list<QString> accounts)
{
    Status result = Status::Success;
    for (const QString &account : accounts) {
        const Status status = KeychainSecrets::deleteItem(account);
        // The first status that is not Success is kept, and later accounts are still removed. For
        // example, Success, AccessDenied, Failed gives AccessDenied.
        if (result == Status::Success)
            result = status;
    }
    return result;
}

} // namespace

QString KeychainSecrets::statusText(Status status)
{
    // Success, NotFound, InteractionNotAllowed, Failed and any unlisted value all get the generic
    // text below.
    switch (status) {
    case Status::Cancelled:
        return u"Local authentication was cancelled."_s;
    case Status::AccessDenied:
        return u"The system keyring is locked."_s;
    case Status::Unavailable:
        return u"No system keyring is available."_s;
    case Status::TimedOut:
        return u"The system keyring did not answer in time."_s;
    case Status::Success:
    case Status::NotFound:
    case Status::InteractionNotAllowed:
    case Status::Failed:
        break;
    }
    return u"The system keyring reported an error."_s;
}

QString KeychainSecrets::service()
{
    // Items are looked up under this service, so changing it would leave items stored under the
    // old name unread.
    return QStringLiteral("com.marrowickworks.ottavel.secrets");
}

QString KeychainSecrets::account(const QUuid &hostID, KeychainSecretKind kind)
{
    return accountOf(UuidText::toString(hostID), kind);
}

QString KeychainSecrets::keyAccount(const QUuid &keyID, KeychainSecretKind kind)
{
    return accountOf(QStringLiteral("ssh-key:") + UuidText::toString(keyID), kind);
}

KeychainSecrets::Status KeychainSecrets::save(const QString &value, const QString &account,
                                              bool requireBiometrics, bool allowAccessControl)
{
    // Presence protection is asked for only when both flags are true.
    return saveToStore(value, account, requireBiometrics && allowAccessControl);
}

std::optional<QString> KeychainSecrets::read(const QString &account, const std::optional<QString> &prompt)
{
    ReadResult result = readResult(account, prompt);
    // Any status other than Success, including NotFound and AccessDenied, becomes no secret here.
    if (!result.isFound())
        return std::nullopt;
    return std::move(result.value);
}

KeychainSecrets::ReadResult KeychainSecrets::readResult(const QString &account,
                                                        const std::optional<QString> &prompt)
{
    // A one-account readTogether, whose first result belongs to this account.
    return readTogether({account}, prompt).constFirst();
}

QFuture<KeychainSecrets::ReadResult> KeychainSecrets::readAsync(const QString &account,
                                                               const std::optional<QString> &prompt)
{
    return readTogetherAsync({account}, prompt).then([](const QList<ReadResult> &results) {
        return results.constFirst();
    });
}

QList<KeychainSecrets::ReadResult> KeychainSecrets::readTogether(const QStringList &accounts,
                                                               const std::optional<QString> &prompt)
{
    SecretStore *store = SecretStore::shared();
    // Without a store, each account gets an Unavailable result, so the list still has one entry
    // per account.
    if (!store)
        return QList<ReadResult>(accounts.size(), ReadResult{Status::Unavailable, {}});
    QList<ReadResult> results;
    // An absent prompt is passed to the store as an empty string.
    for (SecretStore::ReadResult &stored : store->readTogether(service(), accounts, prompt.value_or(QString())))
        results.append(decoded(stored));
    return results;
}

QFuture<QList<KeychainSecrets::ReadResult>> KeychainSecrets::readTogetherAsync(const QStringList &accounts,
                                                                             const std::optional<QString> &prompt)
{
    // The lambda captures accounts and prompt by value, so it does not depend on the caller's
    // arguments once this returns.
    return onWorker([accounts, prompt] { return readTogether(accounts, prompt); });
}

KeychainSecrets::Status KeychainSecrets::deleteItem(const QString &account)
{
    SecretStore *store = SecretStore::shared();
    if (!store)
        return Status::Unavailable;
    return store->remove(service(), account);
}

KeychainSecrets::Status KeychainSecrets::deleteAllForHost(const QUuid &hostID)
{
    // Tries all four kinds in turn; the first failure is the one reported.
    return deleteAccounts({
        account(hostID, KeychainSecretKind::password),
        account(hostID, KeychainSecretKind::privateKey),
        account(hostID, KeychainSecretKind::passphrase),
        account(hostID, KeychainSecretKind::hostKeyFingerprint),
    });
}

KeychainSecrets::Status KeychainSecrets::deleteAllForKey(const QUuid &keyID)
{
    // Reusable keys have only these two kinds of item.
    return deleteAccounts({
        keyAccount(keyID, KeychainSecretKind::privateKey),
        keyAccount(keyID, KeychainSecretKind::passphrase),
    });
}

QFuture<KeychainSecrets::Status> KeychainSecrets::deleteItemAsync(const QString &account)
{
    return onWorker([account] { return deleteItem(account); });
}

QFuture<KeychainSecrets::Status> KeychainSecrets::deleteAllForKeyAsync(const QUuid &keyID)
{
    return onWorker([keyID] { return deleteAllForKey(keyID); });
}

KeychainSecrets::Status KeychainSecrets::saveHostKeyFingerprint(const QString &fingerprint,
                                                               const QUuid &hostID)
{
    // User presence is never requested for a fingerprint.
    return saveToStore(fingerprint, account(hostID, KeychainSecretKind::hostKeyFingerprint), false);
}
