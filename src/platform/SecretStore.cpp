/*
 * Puts the presence check in front of the backend's virtual item calls. Reads fetch every item
 * first, ask the person at most once, and withhold protected values unless the person confirms.
 * The installed store is a process-wide atomic pointer that this code never owns or deletes.
 */
#include "platform/SecretStore.h"

#include "platform/UserPresence.h"

#include <atomic>

namespace {

std::atomic<SecretStore *> installedStore{nullptr};

SecretStore::Status statusOf(UserPresence::Answer answer)
{
    switch (answer) {
    case UserPresence::Answer::Confirmed:
        return SecretStore::Status::Success;
    case UserPresence::Answer::NotInteractive:
        return SecretStore::Status::InteractionNotAllowed;
    case UserPresence::Answer::Denied:
    case UserPresence::Answer::Cancelled:
        break;
    }
    // Denied, Cancelled and any value outside the switch all end as Cancelled.
    return SecretStore::Status::Cancelled;
}

} // namespace

SecretStore::~SecretStore() = default;

SecretStore::Status SecretStore::save(const QString &service, const QString &account,
                                      const QByteArray &data, bool requiresUserPresence)
{
    // A protected item that no one could ever unlock would be as good as
    // lost; one stored without the protection would be a silent downgrade.
    if (requiresUserPresence && !UserPresence::shared())
        return Status::Unavailable;
    return writeItem(service, account, data, requiresUserPresence);
}

SecretStore::ReadResult SecretStore::read(const QString &service, const QString &account,
                                          const QString &reason)
{
    return readTogether(service, {account}, reason).constFirst();
}

QList<SecretStore::ReadResult> SecretStore::readTogether(const QString &service, const QStringList &accounts,
                                                         const QString &reason)
{
    QList<StoredItem> items;
    bool asksForPresence = false;
    // Every item is read before any prompt, so one question covers the whole list.
    for (const QString &account : accounts) {
        items.append(readItem(service, account));
        // Only an item that was actually read and is marked protected makes the person be asked; a
        // missing one does not.
        asksForPresence = asksForPresence || (items.constLast().status == Status::Success
                                              && items.constLast().requiresUserPresence);
    }
    const QString shown = reason.isEmpty() ? QStringLiteral("Confirm to use a saved secret.") : reason;
    const Status answer = asksForPresence ? statusOf(UserPresence::confirm(shown)) : Status::Success;

    QList<ReadResult> results;
    for (StoredItem &item : items) {
        // Example: the key is protected, the passphrase is not, and the person cancels. The key
        // gives Cancelled with no data, while the passphrase still gives Success with its bytes.
        if (item.status == Status::Success && item.requiresUserPresence && answer != Status::Success) {
            // The value's bytes are overwritten before the item is dropped.
            item.data.fill('\0');
            results.append({answer, {}});
        } else {
            results.append({item.status, item.status == Status::Success ? std::move(item.data) : QByteArray()});
        }
    }
    return results;
}

SecretStore::Status SecretStore::remove(const QString &service, const QString &account)
{
    return removeItem(service, account);
}

SecretStore *SecretStore::shared()
{
    return installedStore.load();
}

void SecretStore::setShared(SecretStore *store)
{
    installedStore.store(store);
}
