#pragma once

#include "platform/SecretStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <atomic>
#include <functional>
#include <memory>

// Removes the keychain items of deleted hosts, off the main thread: a keyring
// that does not answer holds up a worker for the store's time limit, never
// the window. Removals run one pass at a time, in the order asked; a pass
// stops at the first item the keyring does not remove, so that a keyring
// that does not answer costs one wait, not one per item.
//
// What is not removed is remembered (in the file given, when one is) and
// removed by the next pass: at the next start, or when something else is
// deleted. A pass that leaves behind items asked for in this run says which
// hosts' secrets stayed, through `message`.
//
// Items of an owner that is in use again (a host brought back by another
// device, say) are not removed but forgotten; `isInUse` tells.
//
// Lives on the main thread.
class KeyringRemovals : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the one list of keyring items to remove.")

    /// What the last passes could not remove, in a sentence; empty when
    /// nothing is to be told.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    // Remembers what is not removed in `fileName` (JSON, in the data folder);
    // with no file name nothing outlives the run. Removes nothing until
    // asked to (resume, or a removal).
    explicit KeyringRemovals(const QString &fileName = {}, QObject *parent = nullptr);
    ~KeyringRemovals() override;

    // The installed one, else one of the process that remembers nothing.
    static KeyringRemovals *shared();
    // Installs the shared one; the caller keeps ownership and uninstalls it
    // (nullptr) before it goes.
    static void setShared(KeyringRemovals *removals);

    // Removes every item of the host, named `hostName` when told.
    void removeHostItems(const QUuid &hostID, const QString &hostName);
    void setInUse(std::function<bool(const QUuid &)> isInUse);
    // Starts a pass over what is still to be removed, once the calling code
    // has returned to the event loop.
    void resume();

    // The hosts whose items are still to be removed, as named, in order.
    QStringList pendingOwners() const;
    bool isRemoving() const { return m_removing; }
    QString message() const { return m_message; }
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void messageChanged();
    // A pass ended; nothing runs until the next removal is asked for.
    void idle();

private:
    struct Entry
    {
        QUuid ownerID;
        QString account;
        QString ownerName;
        // Asked for in this run and not yet told about.
        bool untold = false;
    };
    struct PassOutcome
    {
        qsizetype removed = 0;
        SecretStore::Status failure = SecretStore::Status::Success;
    };

    void add(const QList<Entry> &entries);
    void startPass();
    void endPass(qsizetype passSize, const PassOutcome &outcome);
    void tell(SecretStore::Status failure);
    void load();
    void save() const;

    QString m_fileName;
    QList<Entry> m_pending;
    std::function<bool(const QUuid &)> m_isInUse;
    bool m_removing = false;
    std::shared_ptr<std::atomic_bool> m_stopping = std::make_shared<std::atomic_bool>(false);
    QString m_message;
};
