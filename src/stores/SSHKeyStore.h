#pragma once

#include "keys/SSHKeyIdentity.h"
#include "keys/SSHKeyImportError.h"
#include "keys/SSHKeyImportResult.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <variant>

// The reusable SSH keys: their public records in "ssh-keys.json" and their
// private halves in the secret store ("ssh-key:<ID>#privateKey" and, for an
// encrypted key, "#passphrase"). Keys come into being only here, by import
// or by Ed25519 generation. Main thread only.
//
// A key is listed only once its private half is stored: when the secret
// store refuses, the key is not added and whatever was written is removed.
// A file that exists but cannot be read is moved aside before the first save
// writes over it; the store then starts empty.
class StoreKeeper;

class SSHKeyStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the key store and hands it to the screens.")
    /// Every reusable key in key-list order. The key list removes deleted
    /// keys by writing the shortened list, then calls save().
    Q_PROPERTY(QList<SSHKeyIdentity> identities READ identities WRITE setIdentities NOTIFY identitiesChanged)

public:
    using Outcome = std::variant<SSHKeyIdentity, SSHKeyImportError>;

    // The file "ssh-keys.json" in the app's data folder.
    explicit SSHKeyStore(QObject *parent = nullptr);
    explicit SSHKeyStore(const QString &filePath, QObject *parent = nullptr);

    static QString defaultFilePath();

    QList<SSHKeyIdentity> identities() const { return m_identities; }
    void setIdentities(const QList<SSHKeyIdentity> &identities);
    QString filePath() const { return m_filePath; }

    // "Ottavel Key", or the first of "Ottavel Key 2", "Ottavel Key 3", ...
    // whose name is not in use, ignoring case.
    Q_INVOKABLE QString suggestedKeyName() const;
    // The name trimmed, or the suggestion when nothing is left.
    Q_INVOKABLE QString resolvedKeyName(const QString &name) const;

    // Imports a pasted OpenSSH private key under a new id. The public-key
    // line carries the comment, or the key's name when no comment is given.
    // The key is read (and decrypted, which can take seconds) and its
    // private half stored in the keyring on a pool thread; it is listed on
    // this store's thread, where the future finishes. A store destroyed
    // first leaves the future cancelled.
    QFuture<Outcome> importKey(const QString &name, const QString &privateKey, const std::optional<QString> &passphrase,
                      const std::optional<QString> &comment);
    // Makes a new unencrypted Ed25519 key under a new id, as importKey
    // stores and lists one.
    QFuture<Outcome> generateEd25519Key(const QString &name, const std::optional<QString> &comment);

    // Inserts the identity (normalised, stamped as modified now) or replaces
    // the one with the same id, then re-sorts and saves.
    void upsert(const SSHKeyIdentity &identity);
    Q_INVOKABLE void sortIdentities();
    // Writes the list whole; false when it was not written, which leaves the
    // previous file in place.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void identitiesChanged();

private:
    using ParseOutcome = std::variant<SSHKeyImportResult, SSHKeyImportError>;

    void load();
    // Any thread: the identity of a key just made or read, its private half
    // stored in the keyring, not listed yet.
    static Outcome storedKey(const QString &name, const ParseOutcome &parsed);
    // Lists the stored key on this store's thread.
    QFuture<Outcome> listedWhenStored(const QFuture<Outcome> &stored);
    // A new identity for a key just made or read, created and modified now.
    static SSHKeyIdentity newIdentity(const QString &name, const QString &algorithm, const QString &publicKey);
    // Stores the private key and passphrase of an imported key; on failure
    // removes what it wrote.
    static std::optional<SSHKeyImportError> storePrivateHalf(const QUuid &id, const QString &privateKey,
                                                             const std::optional<QString> &passphrase);
    static bool saveSecret(const QString &value, const QString &account);
    // The list would not read a key that SSHKeyIdentity::refusal refuses
    // back: it is not made.
    static std::optional<SSHKeyImportError> refusalOf(const SSHKeyIdentity &identity);

    StoreKeeper *m_keeper;
    QString m_filePath;
    QList<SSHKeyIdentity> m_identities;
};
