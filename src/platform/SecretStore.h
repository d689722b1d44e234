#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The device's store of secrets: generic-password items, each a byte value
// under a (service, account) pair, optionally readable only after the person
// at the device confirmed their presence.
//
// Every call is synchronous and may come from any thread; it blocks until the
// store has answered. A read of an item that requires user presence also
// waits for the person's answer (see UserPresence); on the thread that shows
// that prompt it cannot wait and fails with InteractionNotAllowed instead, so
// such callers read from another thread (KeychainSecrets::readAsync).
//
// Values are never logged, and failures never carry them.
class SecretStore
{
public:
    enum class Status {
        Success,
        // The store holds no item for that service and account.
        NotFound,
        // No secret store is reachable (no Secret Service, none installed),
        // or a protected save cannot be protected because no one can be
        // asked for presence.
        Unavailable,
        // The store refused: locked, or access denied.
        AccessDenied,
        // The person declined or cancelled the presence prompt.
        Cancelled,
        // The item needs the person's answer, but the calling thread is the
        // one that must show the prompt.
        InteractionNotAllowed,
        // The store did not answer within its time limit.
        TimedOut,
        // Anything else the store reported.
        Failed,
    };

    struct ReadResult {
        Status status = Status::Failed;
        // The item's bytes; empty unless status is Success.
        QByteArray data;

        bool isFound() const { return status == Status::Success; }
    };

    virtual ~SecretStore();

    // Stores `data` as the item's value, replacing an existing item in place.
    // A failed save never deletes the previous item and never lowers its
    // protection. With `requiresUserPresence`, later reads ask the person
    // first; when that protection cannot be had the save fails and stores
    // nothing rather than storing the item unprotected.
    Status save(const QString &service, const QString &account, const QByteArray &data,
                bool requiresUserPresence);

    // Reads the item. When it requires user presence, asks the person with
    // `reason` (a generic reason when empty) before handing out its value.
    ReadResult read(const QString &service, const QString &account, const QString &reason = {});
    // Reads items that are used together (a key and its passphrase) with one
    // question: the person is asked once, when any of them requires
    // presence, and the answer holds for all of them. Results follow the
    // order of `accounts`.
    QList<ReadResult> readTogether(const QString &service, const QStringList &accounts,
                                   const QString &reason = {});

    // Removes the item; removing an item that does not exist succeeds.
    Status remove(const QString &service, const QString &account);

    // The store every KeychainSecrets call goes through: installed by the app
    // at start-up and by tests. Until one is installed there is none, and
    // every KeychainSecrets call fails with Unavailable. The caller keeps
    // ownership and uninstalls (nullptr) before destroying it.
    static SecretStore *shared();
    static void setShared(SecretStore *store);

protected:
    struct StoredItem {
        Status status = Status::Failed;
        QByteArray data;
        bool requiresUserPresence = false;
    };

    // Backend operations, with the contracts of the public calls above but
    // without asking for presence: the base class does that.
    virtual Status writeItem(const QString &service, const QString &account, const QByteArray &data,
                             bool requiresUserPresence) = 0;
    virtual StoredItem readItem(const QString &service, const QString &account) = 0;
    virtual Status removeItem(const QString &service, const QString &account) = 0;
};
