/*
 * Lists the reusable SSH keys and brings new ones in. importKey and generateEd25519Key resolve the
 * name and comment on the caller's thread. A pool thread then parses the key and stores its
 * private half through the static storedKey. listedWhenStored hands each success back to the
 * store's thread, where upsert normalises it, sorts, emits identitiesChanged and saves the whole
 * list through the shared StoreKeeper. The list is read once, in the constructor, after the data
 * folder is made.
 */
#include "stores/SSHKeyStore.h"

#include "platform/ContextContinuation.h"
#include "keys/Ed25519PrivateKey.h"
#include "secrets/KeychainSecrets.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "common/TextFolding.h"
#include "common/TrimmedOrFallback.h"
#include "common/UuidText.h"
#include "platform/DataFolder.h"
#include "platform/StoreKeeper.h"
#include "platform/WorkerFuture.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The first suggestion. Later ones append a number starting at 2.
const QString suggestedNameBase = u"Ottavel Key"_s;

} // namespace

SSHKeyStore::SSHKeyStore(QObject *parent)
    : SSHKeyStore(defaultFilePath(), parent)
{
}

SSHKeyStore::SSHKeyStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_keeper(StoreKeeper::shared())
    , m_filePath(filePath)
{
    // A folder that cannot be made shows up as a failed save, which is
    // ignored like any other.
    DataFolder::create(QFileInfo(m_filePath).absolutePath());
    // load fills the list without emitting identitiesChanged.
    load();
}

QString SSHKeyStore::defaultFilePath()
{
    return DataFolder::path() + u"/ssh-keys.json"_s;
}

void SSHKeyStore::setIdentities(const QList<SSHKeyIdentity> &identities)
{
    // Writing back an equal list changes nothing and emits nothing.
    if (m_identities == identities)
        return;
    m_identities = identities;
    Q_EMIT identitiesChanged();
}

QString SSHKeyStore::suggestedKeyName() const
{
    // Names are compared in lower case. For example, with the base name and "<base> 2" already
    // listed in any case, the loop tries both and returns "<base> 3".
    QSet<QString> namesInUse;
    for (const SSHKeyIdentity &identity : m_identities)
        namesInUse.insert(identity.listedName().toLower());
    QString candidate = suggestedNameBase;
    for (int number = 2; namesInUse.contains(candidate.toLower()); ++number)
        candidate = suggestedNameBase + u' ' + QString::number(number);
    return candidate;
}

QString SSHKeyStore::resolvedKeyName(const QString &name) const
{
    const QString trimmed = TextFolding::trimmed(name);
    // A name of only white space falls back to the suggestion.
    return trimmed.isEmpty() ? suggestedKeyName() : trimmed;
}

QFuture<SSHKeyStore::Outcome> SSHKeyStore::importKey(const QString &name, const QString &privateKey,
                                                     const std::optional<QString> &passphrase,
                                                     const std::optional<QString> &comment)
{
    // Resolved here, on the caller's thread, because suggestedKeyName reads m_identities, which
    // belongs to the main thread.
    const QString keyName = resolvedKeyName(name);
    const QString keyComment = trimmedOrFallback(comment.value_or(QString()), keyName);
    // The lambda captures only values, not this, and storedKey is static, so the worker touches no
    // store state.
    return listedWhenStored(onWorker([keyName, privateKey, passphrase, keyComment] {
        return storedKey(keyName, parseOpenSSHPrivateKey(privateKey, passphrase, keyComment));
    }));
}

QFuture<SSHKeyStore::Outcome> SSHKeyStore::generateEd25519Key(const QString &name,
                                                             const std::optional<QString> &comment)
{
    const QString keyName = resolvedKeyName(name);
    // A generated key's comment is sanitised before it is written into the key text. An imported
    // key's comment goes to the parser as given.
    const QString keyComment =
        SSHKeyIdentity::sanitizedComment(trimmedOrFallback(comment.value_or(QString()), keyName));
    return listedWhenStored(onWorker([keyName, keyComment]() -> Outcome {
        const auto key = Ed25519PrivateKey::generate();
        // A failed generation is reported as an invalid private key, with its own message.
        if (!key)
            return SSHKeyImportError(SSHKeyImportError::invalidPrivateKey, u"A new key could not be generated."_s);
        // A new key takes the way of an imported one, through the same
        // check, and is stored as written, ending in a line break as
        // ssh-keygen's keys do.
        const QString text = key->openSSHPrivateKeyText(keyComment);
        ParseOutcome checked = parseOpenSSHPrivateKey(text, std::nullopt, keyComment);
        // The parser's normalised text is replaced by the exact text written, so the secret store
        // keeps that text.
        if (auto *result = std::get_if<SSHKeyImportResult>(&checked))
            result->normalizedPrivateKeyPEM = text;
        return storedKey(keyName, checked);
    }));
}

SSHKeyStore::Outcome SSHKeyStore::storedKey(const QString &name, const ParseOutcome &parsed)
{
    // The steps run in this order. Parse errors pass through unchanged. The refusal check runs
    // before any secret is written, so a refused key leaves the secret store untouched. The
    // identity is returned only after its private half is stored.
    if (const auto *error = std::get_if<SSHKeyImportError>(&parsed))
        return *error;
    const auto &result = std::get<SSHKeyImportResult>(parsed);
    const SSHKeyIdentity identity = newIdentity(name, result.algorithm, result.publicKey);
    if (const auto refusal = refusalOf(identity))
        return *refusal;
    if (const auto error = storePrivateHalf(identity.id, result.normalizedPrivateKeyPEM, result.passphrase))
        return *error;
    return identity;
}

QFuture<SSHKeyStore::Outcome> SSHKeyStore::listedWhenStored(const QFuture<Outcome> &stored)
{
    // The continuation runs in this store's context, on its thread. Only a successful outcome is
    // listed; an error is returned unchanged.
    return continuedInContext(stored, this, [this](const QFuture<Outcome> &done) {
        const Outcome outcome = done.result();
        if (const auto *identity = std::get_if<SSHKeyIdentity>(&outcome))
            upsert(*identity);
        return outcome;
    });
}

SSHKeyIdentity SSHKeyStore::newIdentity(const QString &name, const QString &algorithm,
                                        const QString &publicKey)
{
    SSHKeyIdentity identity;
    // Every key gets a fresh id, so importing the same key twice lists two entries; upsert matches
    // only by id.
    identity.id = UuidText::make();
    identity.name = TextFolding::trimmed(name);
    identity.algorithm = SSHKeyIdentity::normalizedAlgorithm(algorithm);
    identity.publicKey = TextFolding::trimmed(publicKey);
    // The fingerprint is computed from the trimmed public key, the same text that is stored.
    identity.fingerprint = SSHKeyIdentity::publicKeyFingerprint(identity.publicKey);
    identity.createdAt = QDateTime::currentDateTimeUtc();
    // upsert stamps modifiedAt again when the key is listed, so the listed value is the listing
    // time.
    identity.modifiedAt = identity.createdAt;
    return identity;
}

std::optional<SSHKeyImportError> SSHKeyStore::storePrivateHalf(const QUuid &id, const QString &privateKey,
                                                               const std::optional<QString> &passphrase)
{
    const QString privateKeyAccount = KeychainSecrets::keyAccount(id, KeychainSecretKind::privateKey);
    const QString passphraseAccount = KeychainSecrets::keyAccount(id, KeychainSecretKind::passphrase);
    // The private key is written first. If that fails, no passphrase has been written.
    if (!saveSecret(privateKey, privateKeyAccount))
        return SSHKeyImportError::privateKeyNotStored;
    // An empty passphrase counts as none.
    if (!passphrase || passphrase->isEmpty()) {
        // The id is new, so this only clears a stray item.
        KeychainSecrets::deleteItem(passphraseAccount);
        return std::nullopt;
    }
    if (!saveSecret(*passphrase, passphraseAccount)) {
        // If the passphrase cannot be stored, the private key just written is removed, so no key
        // stays half stored.
        KeychainSecrets::deleteItem(privateKeyAccount);
        return SSHKeyImportError::privateKeyNotStored;
    }
    return std::nullopt;
}

std::optional<SSHKeyImportError> SSHKeyStore::refusalOf(const SSHKeyIdentity &identity)
{
    const std::optional<QString> refusal = identity.refusal();
    if (!refusal)
        return std::nullopt;
    // The refusal text gets a full stop, for example "X" becomes "X.".
    return SSHKeyImportError(SSHKeyImportError::invalidPrivateKey, *refusal + u'.');
}

bool SSHKeyStore::saveSecret(const QString &value, const QString &account)
{
    // A reusable key's items never ask for presence: every host using the
    // key reads them, each with its own protection.
    return KeychainSecrets::save(value, account, false, false) == KeychainSecrets::Status::Success;
}

void SSHKeyStore::upsert(const SSHKeyIdentity &identity)
{
    // The identity is normalised before it is stamped, so the stamp is what is stored.
    SSHKeyIdentity stored = SSHKeyIdentity::normalized(identity);
    stored.modifiedAt = QDateTime::currentDateTimeUtc();
    // Matches by id only. Because upsert replaces a match rather than adding to it, each id
    // appears at most once.
    const auto existing = std::find_if(m_identities.begin(), m_identities.end(),
                                       [&](const SSHKeyIdentity &listed) { return listed.id == stored.id; });
    if (existing != m_identities.end())
        *existing = stored;
    else
        m_identities.append(stored);
    // Sorting emits identitiesChanged even when nothing moved. Saving after sorting writes the
    // file in list order. upsert ignores the save result, and the list stays in memory either way.
    sortIdentities();
    save();
}

void SSHKeyStore::sortIdentities()
{
    // A stable sort keeps the current order of entries that sortsBefore ranks equal.
    std::stable_sort(m_identities.begin(), m_identities.end(), &SSHKeyIdentity::sortsBefore);
    Q_EMIT identitiesChanged();
}

bool SSHKeyStore::save()
{
    return m_keeper->save(m_filePath, tr("your SSH keys"), SSHKeyIdentity::encodeList(m_identities));
}

void SSHKeyStore::load()
{
    // The list stays empty when nothing could be decoded.
    auto decoded = m_keeper->load(m_filePath, &SSHKeyIdentity::decodeList, &SSHKeyIdentity::listRefusal);
    if (!decoded)
        return;
    for (SSHKeyIdentity &identity : *decoded)
        identity = SSHKeyIdentity::normalized(identity);
    std::stable_sort(decoded->begin(), decoded->end(), &SSHKeyIdentity::sortsBefore);
    m_identities = std::move(*decoded);
}
