#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QMutex>
#include <QPair>

#include <optional>

// A secret store that keeps its items in this process only: for tests, and
// for anything that must not touch the person's keyring.
class InMemorySecretStore : public SecretStore
{
public:
    // Makes every later operation fail with `status` (a locked or missing
    // keyring, say) until called again with nullopt; the items stay as they
    // were.
    void setFailure(std::optional<Status> status);

protected:
    Status writeItem(const QString &service, const QString &account, const QByteArray &data,
                     bool requiresUserPresence) override;
    StoredItem readItem(const QString &service, const QString &account) override;
    Status removeItem(const QString &service, const QString &account) override;

private:
    struct Item {
        QByteArray data;
        bool requiresUserPresence = false;
    };

    QMutex m_mutex;
    QHash<QPair<QString, QString>, Item> m_items;
    std::optional<Status> m_failure;
};
