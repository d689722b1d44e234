#pragma once

#include "hosts/EditedSecret.h"
#include "hosts/PerHostKeyCheck.h"
#include "hosts/PrivateKeySource.h"
#include "hosts/PrivateKeySummary.h"
#include "records/AuthMethod.h"
#include "records/Host.h"
#include "secrets/KeychainSecrets.h"
#include "keys/SSHKeyIdentity.h"
#include "stores/SSHKeyStore.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QCoroTask>

#include <functional>
#include <optional>


// The host editor's "Authentication" section: password or private key, and
// for a key either the host's own key or a reusable key of the key store.
// Reads the host's stored credentials when the editor opens (asking for
// local authentication when the host requires it), never shows them, and
// on save writes the chosen method's items and deletes the others, except
// any item that could not be read, which stays as it is.
class HostCredentialsForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The host editor owns its credentials form.")

    /// "password" or "privateKey".
    Q_PROPERTY(QString authMethod READ authMethodRawValue WRITE setAuthMethod NOTIFY credentialsChanged)
    /// "perHost" or "savedKey".
    Q_PROPERTY(QString privateKeySource READ privateKeySourceRawValue WRITE setPrivateKeySource NOTIFY credentialsChanged)
    /// The key-source picker's rows: {value, title}.
    Q_PROPERTY(QVariantList availableKeySources READ availableKeySources NOTIFY credentialsChanged)
    /// The chosen reusable key's id text; empty for none.
    Q_PROPERTY(QString keyIdentityID READ keyIdentityIDText WRITE setKeyIdentityID NOTIFY credentialsChanged)
    /// The saved-key picker's rows: {value, title}, "Choose Key" ("") first.
    Q_PROPERTY(QVariantList savedKeyOptions READ savedKeyOptions NOTIFY credentialsChanged)
    Q_PROPERTY(SavedKeyState savedKeyState READ savedKeyState NOTIFY credentialsChanged)
    /// The chosen reusable key's algorithm in upper case and fingerprint
    /// (empty when it has none); empty while no key is chosen.
    Q_PROPERTY(QString selectedKeyAlgorithm READ selectedKeyAlgorithm NOTIFY credentialsChanged)
    Q_PROPERTY(QString selectedKeyFingerprint READ selectedKeyFingerprint NOTIFY credentialsChanged)
    Q_PROPERTY(bool isKeySelectionValid READ isKeySelectionValid NOTIFY credentialsChanged)
    Q_PROPERTY(EditedSecret *password READ password CONSTANT)
    /// The host's own private key, with its passphrase as the companion.
    Q_PROPERTY(EditedSecret *privateKey READ privateKey CONSTANT)
    /// What can be shown of the host's own key (stored, generated or
    /// pasted): its type; empty when the text is no OpenSSH private key.
    Q_PROPERTY(QString perHostKeyType READ perHostKeyType NOTIFY credentialsChanged)
    /// The key's fingerprint, once the key passed the check of every key
    /// that comes in; empty before.
    Q_PROPERTY(QString perHostKeyFingerprint READ perHostKeyFingerprint NOTIFY credentialsChanged)
    Q_PROPERTY(bool perHostKeyIsEncrypted READ perHostKeyIsEncrypted NOTIFY credentialsChanged)
    /// Where that check stands, for a caption: checking, or waiting for the
    /// passphrase; empty otherwise.
    Q_PROPERTY(QString perHostKeyCheckText READ perHostKeyCheckText NOTIFY credentialsChanged)
    /// Why the host's own key is refused; empty when it is not.
    Q_PROPERTY(QString perHostKeyProblem READ perHostKeyProblem NOTIFY credentialsChanged)
    /// The host signs in with its own key and has none to save (nothing
    /// pasted or generated over nothing stored, or the stored key removed):
    /// saving is refused.
    Q_PROPERTY(bool isPerHostKeyMissing READ isPerHostKeyMissing NOTIFY credentialsChanged)
    /// The public-key line the public-key sheet shows: the one last made or
    /// asked for by a key action (a generated key, a new reusable key, Show
    /// Public Key); empty before.
    Q_PROPERTY(QString generatedPublicKey READ generatedPublicKey NOTIFY credentialsChanged)
    /// The public-key line of the host's own key (stored, generated or
    /// pasted), once the key passed the check; empty before, and while the
    /// key is to be removed. A key made here keeps its comment.
    Q_PROPERTY(QString perHostPublicKey READ perHostPublicKey NOTIFY credentialsChanged)
    /// The "Key Import Failed" alert's message; the alert shows while it is
    /// not empty.
    Q_PROPERTY(QString keyImportErrorMessage READ keyImportErrorMessage NOTIFY credentialsChanged)
    /// The stored credentials are still being read.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY credentialsChanged)
    /// The host's key is being read for the key store (decrypting it may
    /// take seconds); no second import starts meanwhile.
    Q_PROPERTY(bool isImportingKey READ isImportingKey NOTIFY credentialsChanged)

public:
    enum class SavedKeyState {
        // The key store holds no key.
        NoKeys,
        // No key is chosen yet.
        ChooseKey,
        // The chosen key is no longer in the key store.
        MissingKey,
        Selected,
    };
    Q_ENUM(SavedKeyState)

    explicit HostCredentialsForm(QObject *parent = nullptr);

    SSHKeyStore *keyStore() const { return m_keyStore; }
    void setKeyStore(SSHKeyStore *keyStore);

    AuthMethod authMethod() const { return m_authMethod; }
    QString authMethodRawValue() const { return m_authMethod.rawValue(); }
    void setAuthMethod(const QString &rawValue);
    PrivateKeySource privateKeySource() const { return m_privateKeySource; }
    QString privateKeySourceRawValue() const { return m_privateKeySource.rawValue(); }
    // Switching to "savedKey" with no key chosen chooses the store's first.
    void setPrivateKeySource(const QString &rawValue);
    QList<PrivateKeySource> availableKeySourceCases() const;
    QVariantList availableKeySources() const;
    std::optional<QUuid> keyIdentityID() const { return m_keyIdentityID; }
    QString keyIdentityIDText() const;
    void setKeyIdentityID(const QString &idText);
    QVariantList savedKeyOptions() const;
    SavedKeyState savedKeyState() const;
    QString selectedKeyAlgorithm() const;
    QString selectedKeyFingerprint() const;
    EditedSecret *password() { return &m_password; }
    EditedSecret *privateKey() { return &m_privateKey; }
    QString perHostKeyType() const;
    QString perHostKeyFingerprint() const;
    bool perHostKeyIsEncrypted() const;
    QString perHostKeyCheckText() const;
    QString perHostKeyProblem() const;
    bool isPerHostKeyMissing() const;
    // The host's own key is to be saved and its check has not ended yet.
    bool isCheckingPerHostKey() const;
    // Why saving refuses the host's own key: it is to be saved and failed
    // the check. Nothing otherwise.
    std::optional<QString> perHostKeyRefusal() const;
    QString generatedPublicKey() const { return m_generatedPublicKey; }
    QString perHostPublicKey() const;
    // Makes the host's own key's line the one the public-key sheet shows;
    // false while there is none.
    bool showPerHostPublicKey();
    QString keyImportErrorMessage() const { return m_keyImportErrorMessage; }
    bool isLoading() const;

    // The chosen reusable key, when the key store still has it.
    std::optional<SSHKeyIdentity> selectedKeyIdentity() const;
    // False only for a saved-key host whose chosen key is missing.
    bool isKeySelectionValid() const;
    // The host's own key, as typed or pasted, is larger than any key text
    // may be; saving refuses it.
    bool isPerHostKeyOversized() const;
    // The reusable key the host logs in with; none for a password or the
    // host's own key.
    std::optional<QUuid> resolvedKeyIdentityID() const;

    // Takes the host's method and key choice, then reads the credentials of
    // that method. `prompt` is the local-authentication reason, for a host
    // that requires it.
    QCoro::Task<> load(Host host, std::optional<QString> prompt);
    // Reads again the credentials that could not be read.
    Q_INVOKABLE void retryReading();

    // What saving the form does to the keyring, as the form is now: writes
    // the items of the chosen method and deletes the others under the host
    // id, protected when `requireBiometrics` is on; of the host's own key
    // only the key (privateKeyTextToStore). Unreadable items are left alone.
    // The work returned stops at the first failure and returns it; the other
    // method's items are removed only after every write succeeded. It waits
    // for the keyring, so it is run off the main thread, on any one.
    std::function<KeychainSecrets::Status()> secretWrites(const QUuid &hostID, bool requireBiometrics) const;

    // Makes a new Ed25519 key for this host (comment "user@host") in place of
    // its own key; stored only when the host is saved. False when no key
    // could be made.
    bool generatePerHostKey(const QString &username, const QString &hostname);
    // Imports the host's own key into the key store as a reusable key and
    // chooses it. The name comes from the host's name, the comment from
    // "user@host". A failure sets keyImportErrorMessage. The future finishes
    // once the import has ended (at once when none was started).
    QFuture<void> saveAsReusableKey(const QString &hostName, const QString &username, const QString &hostname);
    bool isImportingKey() const { return m_isImportingKey; }
    static QString reusableKeyName(const QString &hostName, const SSHKeyStore &keyStore);
    static QString reusableKeyComment(const QString &username, const QString &hostname, const QString &keyName);

    Q_INVOKABLE void clearKeyImportError();
    // Puts the public-key line of the chosen reusable key on the clipboard.
    Q_INVOKABLE void copySelectedKeyPublicKey() const;

    // Drops every secret held; nothing can be saved afterwards.
    void wipe();

Q_SIGNALS:
    void credentialsChanged();
    // Save as Reusable Key added the key and chose it; generatedPublicKey
    // holds its line.
    void reusableKeySaved();

private:
    std::optional<PrivateKeySummary> perHostKeySummary() const;
    // Whether saving writes the host's own key.
    bool savesPerHostKey() const;
    // Whether the host signs in with its own key.
    bool usesPerHostKey() const;
    QCoro::Task<> readPassword();
    QCoro::Task<> readPrivateKey();
    QList<SSHKeyIdentity> identities() const;
    void selectFirstSavedKeyIfNone();
    void finishKeyImport(const SSHKeyStore::Outcome &outcome);

    QPointer<SSHKeyStore> m_keyStore;
    AuthMethod m_authMethod = AuthMethod::privateKey;
    PrivateKeySource m_privateKeySource = PrivateKeySource::perHost;
    std::optional<QUuid> m_keyIdentityID;
    EditedSecret m_password;
    EditedSecret m_privateKey;
    PerHostKeyCheck m_keyCheck;
    QString m_generatedPublicKey;
    QString m_keyImportErrorMessage;
    bool m_isImportingKey = false;
    // Set by load: the host whose items are read, and the reason shown when
    // reading them asks for local authentication.
    std::optional<QUuid> m_hostID;
    std::optional<QString> m_prompt;
};
