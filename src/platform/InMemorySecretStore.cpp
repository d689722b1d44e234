/*
 * Items live in a hash keyed by the (service, account) pair, each keeping its bytes and its
 * presence flag; one mutex serialises every call, so several threads may use the store at once.
 * The injected failure is checked before any change, so a failing call leaves the items as they
 * were.
 */
#include "platform/InMemorySecretStore.h"

#include <QMutexLocker>

void InMemorySecretStore::setFailure(std::optional<Status> status)
{
    QMutexLocker lock(&m_mutex);
    m_failure = status;
}

SecretStore::Status InMemorySecretStore::writeItem(const QString &service, const QString &account,
                                                   const QByteArray &data, bool requiresUserPresence)
{
    QMutexLocker lock(&m_mutex);
    if (m_failure)
        return *m_failure;
    // Writing to a pair that already holds an item replaces it.
    m_items.insert({service, account}, Item{data, requiresUserPresence});
    return Status::Success;
}

SecretStore::StoredItem InMemorySecretStore::readItem(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (m_failure)
        return {*m_failure, {}, false};
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        return {Status::NotFound, {}, false};
    return {Status::Success, it->data, it->requiresUserPresence};
}

SecretStore::Status InMemorySecretStore::removeItem(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (m_failure)
        return *m_failure;
    // Removing an item that is not there still reports Success.
    m_items.remove({service, account});
    return Status::Success;
}
