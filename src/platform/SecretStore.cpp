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
    StoredItem item = readItem(service, account);
    if (item.status != Status::Success)
        return {item.status, {}};
    if (item.requiresUserPresence) {
        const QString shown = reason.isEmpty() ? QStringLiteral("Confirm to use a saved secret.") : reason;
        const Status answer = statusOf(UserPresence::confirm(shown));
        if (answer != Status::Success) {
            item.data.fill('\0');
            return {answer, {}};
        }
    }
    return {Status::Success, item.data};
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
