#pragma once

#include "keys/SSHKeyIdentity.h"
#include "stores/SSHKeyStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// What the generate and import sheets share: the key store, the key's name,
// filled once with the store's next free name, and the alert for a failure.
// A sheet that made a key reports it by `created` and is then closed by its
// presenter.
class SSHKeyForm : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(SSHKeyStore *keyStore READ keyStore WRITE setKeyStore NOTIFY keyStoreChanged)
    /// The key's name as typed.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    /// The failure alert's message; the alert shows while it is not empty.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY formChanged)

public:
    explicit SSHKeyForm(QObject *parent = nullptr);

    SSHKeyStore *keyStore() const { return m_keyStore; }
    void setKeyStore(SSHKeyStore *keyStore);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString errorMessage() const { return m_errorMessage; }

    // Sets the name to the store's suggestion the first time it runs; later
    // appearances of the sheet keep what is there.
    Q_INVOKABLE void prefillName();
    Q_INVOKABLE void clearError();

Q_SIGNALS:
    void keyStoreChanged();
    void formChanged();
    // A key was made and listed.
    void created(const SSHKeyIdentity &identity);

protected:
    bool hasName() const;
    void showError(const QString &message);
    // Reports the new key, or shows why there is none; the fields stay.
    void finish(const SSHKeyStore::Outcome &outcome);
    // finish() once the store has made, stored and listed the key (or
    // refused it); `working` is on meanwhile, and formChanged tells both.
    void finishWhenStored(const QFuture<SSHKeyStore::Outcome> &outcome, bool &working);

private:
    QPointer<SSHKeyStore> m_keyStore;
    QString m_name;
    QString m_errorMessage;
    bool m_didPrefill = false;
};
