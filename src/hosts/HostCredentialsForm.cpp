/*
 * Backs the credential part of the host editor: the method, the key source and saved-key choice,
 * two EditedSecret values (password, per-host key with passphrase) and a PerHostKeyCheck of that
 * key. load sets the state from a host and reads only the keychain items its method uses. The
 * editor's properties are derived from this state on each read, and every change surfaces as
 * credentialsChanged. secretWrites turns the state into an ordered plan of keychain writes and
 * removals that runs later, on any thread.
 */
#include "hosts/HostCredentialsForm.h"

#include "platform/ContextContinuation.h"
#include "hosts/PickerOption.h"
#include "hosts/PrivateKeySummary.h"
#include "keys/Ed25519PrivateKey.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "stores/SSHKeyStore.h"
#include "common/TextFolding.h"
#include "common/TrimmedOrFallback.h"
#include "common/UuidText.h"
#include "secrets/SecretWipe.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QGuiApplication>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using Status = KeychainSecrets::Status;

namespace {

// The keychain answered: the item exists or it reported NotFound. Any other status leaves the
// credential unreadable, so a save does not touch it.
bool isReadable(const KeychainSecrets::ReadResult &result)
{
    return result.isFound() || result.status == Status::NotFound;
}

// The writes and deletions of one save, under one host's accounts, planned
// on the main thread and run in the order given on any thread: the chosen
// method's values first, then the removal of the other method's items. The
// first failure stops the rest, so that a save whose new credentials could
// not be stored never removes the old ones.
struct SecretWrites
{
    struct Step
    {
        KeychainSecretKind kind;
        // Nothing for a removal.
        std::optional<QString> value;
    };

    QUuid hostID;
    bool requireBiometrics = false;
    QList<Step> steps;

    SecretWrites(const QUuid &id, bool biometrics)
        : hostID(id)
        , requireBiometrics(biometrics)
    {
    }
    // Not copyable: one plan is shared by the function secretWrites returns, and its destructor
    // wipes the values once that function and its copies are gone.
    SecretWrites(const SecretWrites &) = delete;
    SecretWrites &operator=(const SecretWrites &) = delete;
    ~SecretWrites()
    {
        // Removal steps hold no value; each saved value is overwritten before the list is freed.
        for (Step &step : steps)
            SecretWipe::wipe(step.value);
    }

    void save(KeychainSecretKind kind, const QString &value) { steps.append({kind, value}); }
    void remove(KeychainSecretKind kind) { steps.append({kind, std::nullopt}); }

    // Returns the first status that is not Success without trying the rest. Example: [save
    // privateKey, remove passphrase, remove password] with the save failing leaves the old
    // passphrase and password in place.
    Status run() const
    {
        for (const Step &step : steps) {
            const QString account = KeychainSecrets::account(hostID, step.kind);
            const Status status = step.value ? KeychainSecrets::save(*step.value, account, requireBiometrics, true)
                                             : KeychainSecrets::deleteItem(account);
            if (status != Status::Success)
                return status;
        }
        return Status::Success;
    }
};

void removeOwnKey(const EditedSecret &key, SecretWrites &writes)
{
    // A key still loading or unreadable keeps both its items.
    if (key.isUntouchable())
        return;
    writes.remove(KeychainSecretKind::privateKey);
    writes.remove(KeychainSecretKind::passphrase);
}

// A stored key is replaced only by a key: an input left blank over it
// keeps it, with its passphrase.
bool keepsStoredKey(const EditedSecret &key)
{
    // Example: a stored key, Replace pressed and the field left blank gives Input with no value,
    // so nothing is written and the stored key and passphrase stay.
    return key.hasStoredValue() && key.mode() == EditedSecret::Mode::Input && !key.hasValue();
}

// The passphrase is written only when there is one.
void writeOwnKey(const EditedSecret &key, SecretWrites &writes)
{
    if (key.isUntouchable() || keepsStoredKey(key))
        return;
    if (key.isRemoved()) {
        removeOwnKey(key, writes);
        return;
    }
    // Reached in Stored, Input or Generated, where value() holds a value, so a kept stored key is
    // written again too.
    writes.save(KeychainSecretKind::privateKey, privateKeyTextToStore(key.value().value_or(QString())));
    // An empty passphrase removes any old passphrase item instead of storing an empty one.
    if (key.companion().isEmpty())
        writes.remove(KeychainSecretKind::passphrase);
    else
        writes.save(KeychainSecretKind::passphrase, key.companion());
}

void removePassword(const EditedSecret &password, SecretWrites &writes)
{
    if (!password.isUntouchable())
        writes.remove(KeychainSecretKind::password);
}

// An empty password field stores no password, so that the editor and the
// connection both say that none is stored instead of trying an empty one.
void writePassword(const EditedSecret &password, SecretWrites &writes)
{
    if (password.isUntouchable())
        return;
    // A removed password yields no value here, so it becomes a removal too.
    const QString value = password.value().value_or(QString());
    if (value.isEmpty())
        writes.remove(KeychainSecretKind::password);
    else
        writes.save(KeychainSecretKind::password, value);
}

void copyToClipboard(const QString &text)
{
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

} // namespace

HostCredentialsForm::HostCredentialsForm(QObject *parent)
    : QObject(parent)
    , m_password(this)
    , m_privateKey(this)
    , m_keyCheck(this)
{
    connect(&m_password, &EditedSecret::changed, this, &HostCredentialsForm::credentialsChanged);
    // Every change of the key reruns the check with its current value and passphrase, so loading,
    // typing, generating and wiping all refresh it.
    connect(&m_privateKey, &EditedSecret::changed, this, [this] {
        m_keyCheck.check(m_privateKey.value(), m_privateKey.companion());
        Q_EMIT credentialsChanged();
    });
    connect(&m_keyCheck, &PerHostKeyCheck::changed, this, &HostCredentialsForm::credentialsChanged);
}

void HostCredentialsForm::setKeyStore(SSHKeyStore *keyStore)
{
    if (m_keyStore == keyStore)
        return;
    if (m_keyStore)
        disconnect(m_keyStore, nullptr, this, nullptr);
    m_keyStore = keyStore;
    if (m_keyStore)
        connect(m_keyStore, &SSHKeyStore::identitiesChanged, this, &HostCredentialsForm::credentialsChanged);
    Q_EMIT credentialsChanged();
}

void HostCredentialsForm::setAuthMethod(const QString &rawValue)
{
    const auto method = AuthMethod::fromRawValue(rawValue);
    // An unknown raw value, or the current method, changes nothing and emits nothing.
    if (!method || *method == m_authMethod)
        return;
    m_authMethod = *method;
    Q_EMIT credentialsChanged();
}

void HostCredentialsForm::setPrivateKeySource(const QString &rawValue)
{
    const auto source = PrivateKeySource::fromRawValue(rawValue);
    if (!source || *source == m_privateKeySource)
        return;
    m_privateKeySource = *source;
    // Switching to saved keys preselects the store's first identity when none is chosen, so the
    // picker does not rest on its placeholder.
    if (m_privateKeySource == PrivateKeySource::savedKey)
        selectFirstSavedKeyIfNone();
    Q_EMIT credentialsChanged();
}

void HostCredentialsForm::selectFirstSavedKeyIfNone()
{
    const QList<SSHKeyIdentity> keys = identities();
    if (!m_keyIdentityID && !keys.isEmpty())
        m_keyIdentityID = keys.first().id;
}

// Example: an empty store, no chosen id and the per-host source give only perHost; a chosen id
// that the store no longer lists keeps both sources.
QList<PrivateKeySource> HostCredentialsForm::availableKeySourceCases() const
{
    // "Use saved key" is hidden only from someone who has no reusable key
    // and has not chosen one.
    if (identities().isEmpty() && !m_keyIdentityID && m_privateKeySource == PrivateKeySource::perHost)
        return {PrivateKeySource::perHost};
    return PrivateKeySource::allCases();
}

QVariantList HostCredentialsForm::availableKeySources() const
{
    QVariantList rows;
    for (const PrivateKeySource source : availableKeySourceCases())
        rows.append(pickerOption(source.rawValue(), source.title()));
    return rows;
}

QString HostCredentialsForm::keyIdentityIDText() const
{
    return m_keyIdentityID ? UuidText::toString(*m_keyIdentityID) : QString();
}

void HostCredentialsForm::setKeyIdentityID(const QString &idText)
{
    const std::optional<QUuid> id = UuidText::parse(idText);
    if (id == m_keyIdentityID)
        return;
    m_keyIdentityID = id;
    Q_EMIT credentialsChanged();
}

QList<SSHKeyIdentity> HostCredentialsForm::identities() const
{
    return m_keyStore ? m_keyStore->identities() : QList<SSHKeyIdentity>();
}

QVariantList HostCredentialsForm::savedKeyOptions() const
{
    // The first row has an empty id and stands for no choice.
    QVariantList rows{pickerOption(QString(), u"Choose Key"_s)};
    for (const SSHKeyIdentity &identity : identities())
        rows.append(pickerOption(identity.idText(), identity.listedName()));
    return rows;
}

std::optional<SSHKeyIdentity> HostCredentialsForm::selectedKeyIdentity() const
{
    if (!m_keyIdentityID)
        return std::nullopt;
    const QList<SSHKeyIdentity> keys = identities();
    // Looks the chosen id up among the store's identities by their id field.
    const auto key = std::ranges::find(keys, *m_keyIdentityID, &SSHKeyIdentity::id);
    return key == keys.cend() ? std::nullopt : std::optional<SSHKeyIdentity>(*key);
}

HostCredentialsForm::SavedKeyState HostCredentialsForm::savedKeyState() const
{
    // Checked in order: an empty store gives NoKeys even when an id is chosen.
    if (identities().isEmpty())
        return SavedKeyState::NoKeys;
    if (selectedKeyIdentity())
        return SavedKeyState::Selected;
    // A chosen id not among the store's identities is MissingKey; no id is ChooseKey.
    return m_keyIdentityID ? SavedKeyState::MissingKey : SavedKeyState::ChooseKey;
}

QString HostCredentialsForm::selectedKeyAlgorithm() const
{
    const auto key = selectedKeyIdentity();
    return key ? key->algorithm.toUpper() : QString();
}

QString HostCredentialsForm::selectedKeyFingerprint() const
{
    const auto key = selectedKeyIdentity();
    return key ? key->fingerprintText() : QString();
}

bool HostCredentialsForm::isKeySelectionValid() const
{
    // Only the saved-key source of the private-key method needs a listed identity; every other
    // combination is valid.
    return m_authMethod != AuthMethod::privateKey || m_privateKeySource != PrivateKeySource::savedKey
        || selectedKeyIdentity().has_value();
}

std::optional<QUuid> HostCredentialsForm::resolvedKeyIdentityID() const
{
    // A resolved identity means the host uses the saved key, and secretWrites then removes the
    // per-host key items.
    if (m_authMethod != AuthMethod::privateKey || m_privateKeySource != PrivateKeySource::savedKey)
        return std::nullopt;
    const auto key = selectedKeyIdentity();
    return key ? std::optional<QUuid>(key->id) : std::nullopt;
}

bool HostCredentialsForm::isPerHostKeyOversized() const
{
    // savesPerHostKey requires value() to hold a value before it is dereferenced here.
    return savesPerHostKey() && isOversizedPrivateKeyText(*m_privateKey.value());
}

std::optional<PrivateKeySummary> HostCredentialsForm::perHostKeySummary() const
{
    return PrivateKeySummary::of(m_privateKey.value().value_or(QString()));
}

QString HostCredentialsForm::perHostKeyType() const
{
    const auto summary = perHostKeySummary();
    return summary ? summary->typeName : QString();
}

QString HostCredentialsForm::perHostKeyFingerprint() const
{
    // Only a passed check gives a fingerprint; a key being checked or refused shows none.
    if (m_keyCheck.state() != PerHostKeyCheck::State::Passed)
        return {};
    return SSHKeyIdentity::publicKeyFingerprint(m_keyCheck.publicKeyLine()).value_or(QString());
}

QString HostCredentialsForm::perHostPublicKey() const
{
    // A removed key shows no public key even while the last check still reads Passed.
    if (m_keyCheck.state() != PerHostKeyCheck::State::Passed || m_privateKey.mode() == EditedSecret::Mode::Removed)
        return {};
    const QString checked = m_keyCheck.publicKeyLine();
    const auto fingerprint = SSHKeyIdentity::publicKeyFingerprint(checked);
    // When the checked key has the fingerprint of the line kept from generating or importing, that
    // kept line is returned; otherwise the line the check produced.
    return fingerprint && fingerprint == SSHKeyIdentity::publicKeyFingerprint(m_generatedPublicKey)
               ? m_generatedPublicKey
               : checked;
}

bool HostCredentialsForm::showPerHostPublicKey()
{
    const QString line = perHostPublicKey();
    if (line.isEmpty())
        return false;
    // The shown line is kept so later calls return the same text; credentialsChanged is emitted
    // only when it differs.
    if (line != m_generatedPublicKey) {
        m_generatedPublicKey = line;
        Q_EMIT credentialsChanged();
    }
    return true;
}

bool HostCredentialsForm::perHostKeyIsEncrypted() const
{
    const auto summary = perHostKeySummary();
    return summary && summary->isEncrypted;
}

QString HostCredentialsForm::perHostKeyCheckText() const
{
    switch (m_keyCheck.state()) {
    case PerHostKeyCheck::State::Checking:
        return u"Checking the key\u2026"_s;
    case PerHostKeyCheck::State::NeedsPassphrase:
        return u"The key is encrypted: enter its passphrase to check it."_s;
    case PerHostKeyCheck::State::None:
    case PerHostKeyCheck::State::Passed:
    case PerHostKeyCheck::State::Failed:
        break;
    }
    return {};
}

QString HostCredentialsForm::perHostKeyProblem() const
{
    return m_keyCheck.failure();
}

bool HostCredentialsForm::usesPerHostKey() const
{
    return m_authMethod == AuthMethod::privateKey && m_privateKeySource == PrivateKeySource::perHost;
}

bool HostCredentialsForm::savesPerHostKey() const
{
    // True for the private-key method without a listed saved identity while the key holds a value
    // (Stored, Input or Generated); a saved-key source whose identity is missing falls here too.
    return m_authMethod == AuthMethod::privateKey && !resolvedKeyIdentityID() && m_privateKey.value();
}

// Example: per-host source, stored key, Replace pressed and left blank: keepsStoredKey holds, so
// nothing is missing; with nothing stored the blank input is missing.
bool HostCredentialsForm::isPerHostKeyMissing() const
{
    // A key that could not be read stays as it is.
    return usesPerHostKey() && !m_privateKey.isUntouchable() && !m_privateKey.hasValue()
        && !keepsStoredKey(m_privateKey);
}

bool HostCredentialsForm::isCheckingPerHostKey() const
{
    return savesPerHostKey() && m_keyCheck.state() == PerHostKeyCheck::State::Checking;
}

std::optional<QString> HostCredentialsForm::perHostKeyRefusal() const
{
    // A refusal counts only when the key would be saved; a failed check of a key that is not saved
    // is none.
    if (!savesPerHostKey() || m_keyCheck.state() != PerHostKeyCheck::State::Failed)
        return std::nullopt;
    return m_keyCheck.failure();
}

bool HostCredentialsForm::isLoading() const
{
    return m_password.mode() == EditedSecret::Mode::Loading || m_privateKey.mode() == EditedSecret::Mode::Loading;
}

QCoro::Task<> HostCredentialsForm::load(Host host, std::optional<QString> prompt)
{
    // Every field is set before reading and both credentials start as not stored, so a credential
    // that is not read shows an empty input.
    m_authMethod = host.authMethod;
    m_keyIdentityID = host.keyIdentityID;
    // A host with a saved identity opens on the saved-key source, any other on the per-host
    // source.
    m_privateKeySource = host.keyIdentityID ? PrivateKeySource::savedKey : PrivateKeySource::perHost;
    m_hostID = host.id;
    m_prompt = std::move(prompt);
    m_password.setNotStored();
    m_privateKey.setNotStored();
    Q_EMIT credentialsChanged();

    // Only the credentials of the host's method are read; a save deletes
    // the others.
    if (host.authMethod == AuthMethod::password)
        co_await readPassword();
    else if (!host.keyIdentityID)
        co_await readPrivateKey();
}

void HostCredentialsForm::retryReading()
{
    // Nothing happens before a host was loaded, as the accounts need its id; only credentials left
    // Unreadable are read again.
    if (!m_hostID)
        return;
    if (m_password.mode() == EditedSecret::Mode::Unreadable)
        readPassword();
    if (m_privateKey.mode() == EditedSecret::Mode::Unreadable)
        readPrivateKey();
}

QCoro::Task<> HostCredentialsForm::readPassword()
{
    // The form may be destroyed while the keychain is read; after the await nothing is touched
    // unless self still points to it.
    QPointer<HostCredentialsForm> self(this);
    // Loading makes the credential untouchable until the read ends, so a save meanwhile leaves its
    // items alone.
    m_password.beginLoading();
    KeychainSecrets::ReadResult result = co_await KeychainSecrets::readAsync(
        KeychainSecrets::account(*m_hostID, KeychainSecretKind::password), m_prompt);
    if (!self)
        co_return;
    // An empty item (written by earlier versions) counts as none.
    if (result.isFound() && !result.value.isEmpty())
        m_password.setStored(std::move(result.value));
    else if (isReadable(result))
        m_password.setNotStored();
    else
        m_password.setUnreadable(KeychainSecrets::statusText(result.status));
}

QCoro::Task<> HostCredentialsForm::readPrivateKey()
{
    QPointer<HostCredentialsForm> self(this);
    m_privateKey.beginLoading();
    // Read together: a protected host asks the person once for both.
    const QStringList accounts{KeychainSecrets::account(*m_hostID, KeychainSecretKind::privateKey),
                               KeychainSecrets::account(*m_hostID, KeychainSecretKind::passphrase)};
    QList<KeychainSecrets::ReadResult> read = co_await KeychainSecrets::readTogetherAsync(accounts, m_prompt);
    if (!self)
        co_return;
    // The results follow the order of accounts: the key first, then its passphrase.
    KeychainSecrets::ReadResult &key = read[0];
    KeychainSecrets::ReadResult &passphrase = read[1];
    // A blank item (an earlier version saved one for an empty field) counts
    // as none.
    if (!key.isFound() || TextFolding::trimmed(key.value).isEmpty()) {
        if (isReadable(key))
            m_privateKey.setNotStored();
        else
            m_privateKey.setUnreadable(KeychainSecrets::statusText(key.status));
        // The passphrase read alongside a missing key is not kept, so its text is overwritten.
        passphrase.value.fill(u'\0');
        co_return;
    }
    // The key and its passphrase are kept or replaced together, so one that
    // cannot be read holds back both.
    if (isReadable(passphrase))
        m_privateKey.setStored(std::move(key.value), std::move(passphrase.value));
    else
        m_privateKey.setUnreadable(KeychainSecrets::statusText(passphrase.status));
}

// Plans from the state at the call; later edits do not change it. The password method writes or
// removes the password, then removes the own key items. The key method writes, keeps or removes
// the own key (removes it for a saved identity), then removes the password. An untouchable
// credential gets no step.
std::function<KeychainSecrets::Status()> HostCredentialsForm::secretWrites(const QUuid &hostID,
                                                                          bool requireBiometrics) const
{
    auto writes = std::make_shared<SecretWrites>(hostID, requireBiometrics);
    if (m_authMethod == AuthMethod::password) {
        writePassword(m_password, *writes);
        removeOwnKey(m_privateKey, *writes);
    } else {
        if (resolvedKeyIdentityID())
            removeOwnKey(m_privateKey, *writes);
        else
            writeOwnKey(m_privateKey, *writes);
        removePassword(m_password, *writes);
    }
    // The returned function shares the plan, so its values live as long as the function does and
    // are wiped with it.
    return [writes] { return writes->run(); };
}

bool HostCredentialsForm::generatePerHostKey(const QString &username, const QString &hostname)
{
    // A key still loading or unreadable cannot be replaced by a generated one.
    if (m_privateKey.isUntouchable())
        return false;
    // Blank names fall back to a fixed name, so the comment has both parts before it is sanitized.
    const QString user = trimmedOrFallback(username, u"ottavel"_s);
    const QString host = trimmedOrFallback(hostname, u"ottavel"_s);
    const QString comment = SSHKeyIdentity::sanitizedComment(user + u'@' + host);
    const auto key = Ed25519PrivateKey::generate();
    // Generation can fail, leaving the form unchanged.
    if (!key)
        return false;
    // The public line is kept with its comment, so perHostPublicKey shows it once the check of the
    // generated key passes.
    m_generatedPublicKey = SSHKeyIdentity::openSSHPublicKeyLine(key->rawPublicKey(), comment);
    m_privateKey.setGenerated(key->openSSHPrivateKeyText(comment));
    return true;
}

QString HostCredentialsForm::reusableKeyName(const QString &hostName, const SSHKeyStore &keyStore)
{
    const QString trimmed = TextFolding::trimmed(hostName);
    // Example: "Web" gives "Web Key"; a blank name takes the store's suggestion.
    return trimmed.isEmpty() ? keyStore.suggestedKeyName() : trimmed + u" Key"_s;
}

QString HostCredentialsForm::reusableKeyComment(const QString &username, const QString &hostname,
                                                const QString &keyName)
{
    const QString user = TextFolding::trimmed(username);
    const QString host = TextFolding::trimmed(hostname);
    // Example: user "ana", host "db" gives "ana@db"; with either blank, the key's name is used.
    return user.isEmpty() || host.isEmpty() ? keyName : user + u'@' + host;
}

QFuture<void> HostCredentialsForm::saveAsReusableKey(const QString &hostName, const QString &username,
                                                     const QString &hostname)
{
    // No store, a blank key or an import already running gives a finished future and changes
    // nothing, so a second tap cannot import twice.
    if (!m_keyStore || !m_privateKey.hasValue() || m_isImportingKey)
        return QtFuture::makeReadyFuture();
    const QString name = reusableKeyName(hostName, *m_keyStore);
    m_isImportingKey = true;
    Q_EMIT credentialsChanged();
    // The outcome is passed to finishKeyImport with this form as the context.
    return continuedInContext(
        m_keyStore->importKey(name, *m_privateKey.value(), m_privateKey.companion(),
                              reusableKeyComment(username, hostname, name)),
        this, [this](const QFuture<SSHKeyStore::Outcome> &outcome) { finishKeyImport(outcome.result()); });
}

void HostCredentialsForm::finishKeyImport(const SSHKeyStore::Outcome &outcome)
{
    m_isImportingKey = false;
    // A failure keeps the per-host key and source and only sets the message the editor shows.
    if (const auto *error = std::get_if<SSHKeyImportError>(&outcome)) {
        m_keyImportErrorMessage = error->errorDescription();
    } else {
        const auto &identity = std::get<SSHKeyIdentity>(outcome);
        // Success switches to the imported identity as a saved key and keeps its public key line,
        // so a save with it selected removes the per-host key items.
        m_keyIdentityID = identity.id;
        m_privateKeySource = PrivateKeySource::savedKey;
        m_generatedPublicKey = identity.publicKey;
    }
    Q_EMIT credentialsChanged();
    // reusableKeySaved follows credentialsChanged, so its handlers see the switched state.
    if (std::holds_alternative<SSHKeyIdentity>(outcome))
        Q_EMIT reusableKeySaved();
}

void HostCredentialsForm::clearKeyImportError()
{
    if (m_keyImportErrorMessage.isEmpty())
        return;
    m_keyImportErrorMessage.clear();
    Q_EMIT credentialsChanged();
}

void HostCredentialsForm::copySelectedKeyPublicKey() const
{
    if (const auto key = selectedKeyIdentity())
        copyToClipboard(key->publicKey);
}

void HostCredentialsForm::wipe()
{
    // Both credentials are wiped and left Loading, so a save leaves their items alone until they
    // are read again.
    m_password.wipe();
    m_privateKey.wipe();
}
