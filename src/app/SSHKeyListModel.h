#pragma once

#include "app/CopyFeedback.h"
#include "app/PublicKeyPresentation.h"
#include "keys/SSHKeyIdentity.h"
#include "stores/HostStore.h"
#include "stores/SSHKeyStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The SSH key list: the key store's reusable keys in store order, with
// copying, showing and saving their public-key lines and deleting them with
// their keyring items after a confirmation. Keeps no copy of the keys.
//
// A key made by the generate or import sheet is shown in the public-key
// sheet only once that sheet has closed: queuePublicKeyPresentation holds it
// and presentPendingPublicKey (the creating sheet's closing) shows it.
class SSHKeyListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SSHKeyStore *keyStore READ keyStore WRITE setKeyStore NOTIFY keyStoreChanged)
    // The saved hosts, whose use of a key the delete confirmation names.
    Q_PROPERTY(HostStore *hostStore READ hostStore WRITE setHostStore NOTIFY hostStoreChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY listChanged)
    /// The public-key sheet shows while this is set, with `presentedPublicKey`.
    Q_PROPERTY(bool isPresentingPublicKey READ isPresentingPublicKey NOTIFY presentationChanged)
    Q_PROPERTY(QString presentedPublicKey READ presentedPublicKey NOTIFY presentationChanged)
    /// The listed name of the key whose line the sheet shows.
    Q_PROPERTY(QString presentedKeyName READ presentedKeyName NOTIFY presentationChanged)
    /// The delete confirmation shows while this is set; its destructive
    /// button reads `deletionButtonTitle`.
    Q_PROPERTY(bool isConfirmingDeletion READ isConfirmingDeletion NOTIFY deletionChanged)
    Q_PROPERTY(QString deletionButtonTitle READ deletionButtonTitle NOTIFY deletionChanged)
    /// What deleting takes away: the keyring items, and the hosts that
    /// sign in with the key.
    Q_PROPERTY(QString deletionMessage READ deletionMessage NOTIFY deletionChanged)
    /// Why a confirmed delete did not complete ("Couldn't Delete Key"); the
    /// alert shows while it is not empty.
    Q_PROPERTY(QString deletionError READ deletionError NOTIFY deletionChanged)

public:
    enum Role {
        KeyIdRole = Qt::UserRole + 1,
        // The name as written, "Untitled Key" when empty.
        NameRole,
        // Upper case.
        AlgorithmRole,
        // Empty when none.
        FingerprintRole,
        // "Created " and the creation date in the locale's short format.
        CreatedTextRole,
        PublicKeyRole,
        CopiedRole,
    };
    Q_ENUM(Role)

    explicit SSHKeyListModel(QObject *parent = nullptr);
    // With the scheduler that times the "Copied" state (tests: a manual clock).
    explicit SSHKeyListModel(TerminalRepeatScheduler &scheduler, QObject *parent = nullptr);

    SSHKeyStore *keyStore() const { return m_keyStore; }
    void setKeyStore(SSHKeyStore *keyStore);
    HostStore *hostStore() const { return m_hostStore; }
    void setHostStore(HostStore *hostStore);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isEmpty() const { return identities().isEmpty(); }
    bool isPresentingPublicKey() const { return m_presentation.has_value(); }
    QString presentedPublicKey() const { return m_presentation ? m_presentation->publicKey : QString(); }
    QString presentedKeyName() const { return m_presentation ? m_presentation->name : QString(); }
    bool isConfirmingDeletion() const { return m_deleting.has_value(); }
    QString deletionButtonTitle() const;
    QString deletionMessage() const;
    QString deletionError() const { return m_deletionError; }
    // The key whose line was copied last, while its "Copied" state lasts.
    std::optional<QUuid> copiedKeyID() const;

    // The actions take the key's id text, as the rows know it.
    Q_INVOKABLE void copyPublicKey(const QString &keyID);
    Q_INVOKABLE void showPublicKey(const QString &keyID);
    Q_INVOKABLE void savePublicKey(const QString &keyID, const QUrl &file);
    // The file name "Save Public Key…" offers for the key's line.
    Q_INVOKABLE QString publicKeyFileName(const QString &keyID) const;
    Q_INVOKABLE void requestDeletion(const QString &keyID);
    Q_INVOKABLE void cancelDeletion();
    // Deletes the key the confirmation was opened for.
    Q_INVOKABLE void confirmDeletion();
    Q_INVOKABLE void clearDeletionError();

    Q_INVOKABLE void queuePublicKeyPresentation(const SSHKeyIdentity &identity);
    Q_INVOKABLE void presentPendingPublicKey();
    Q_INVOKABLE void dismissPublicKey();

    // Removes the key's keyring items on a worker thread, then the key from
    // the list and its file, and tells deletionChanged. When the keyring
    // refuses, the key stays listed and deletionError says why; a file that
    // cannot be written is told by the store keeper and written later.
    void deleteIdentity(const QUuid &id);

Q_SIGNALS:
    void keyStoreChanged();
    void hostStoreChanged();
    void listChanged();
    void presentationChanged();
    void deletionChanged();
    // "Save Public Key…" could not write the file.
    void saveFailed(const QString &message);

private:
    QList<SSHKeyIdentity> identities() const;
    std::optional<SSHKeyIdentity> identity(const QString &keyID) const;
    void resetRows();
    void copiedKeyChanged();
    void present(const PublicKeyPresentation &presentation);
    void setDeletionError(const QString &message);

    QPointer<SSHKeyStore> m_keyStore;
    QPointer<HostStore> m_hostStore;
    CopyFeedback m_copy;
    QString m_copiedRowKey;
    std::optional<PublicKeyPresentation> m_pendingPresentation;
    std::optional<PublicKeyPresentation> m_presentation;
    std::optional<SSHKeyIdentity> m_deleting;
    QString m_deletionError;
};
