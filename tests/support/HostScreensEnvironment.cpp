/*
 * Places the data, cloud and key-store files under one temporary folder. Host secrets are read and
 * written through the keychain helpers, each account built from the host id and the secret kind.
 */
#include "support/HostScreensEnvironment.h"

#include "secrets/KeychainSecrets.h"

#include <gtest/gtest.h>

HostScreensEnvironment::HostScreensEnvironment()
    : m_device(m_dir.filePath(QStringLiteral("data")), m_dir.filePath(QStringLiteral("cloud")))
    , m_keys(m_dir.filePath(QStringLiteral("ssh-keys.json")))
{
}

std::optional<QString> HostScreensEnvironment::secret(const QUuid &hostID, KeychainSecretKind kind)
{
    return KeychainSecrets::read(KeychainSecrets::account(hostID, kind));
}

bool HostScreensEnvironment::hasSecret(const QUuid &hostID, KeychainSecretKind kind)
{
    // A protected item is there whatever the presence prompt answers; only
    // a missing one reads as NotFound.
    const SecretStore::ReadResult result =
        SecretStore::shared()->read(KeychainSecrets::service(), KeychainSecrets::account(hostID, kind));
    return result.status != SecretStore::Status::NotFound;
}

void HostScreensEnvironment::setSecret(const QUuid &hostID, KeychainSecretKind kind, const QString &value,
                                       bool protectedItem)
{
    // On a failed save, ASSERT_EQ only returns from this method; the calling test goes on unless
    // it checks for a fatal failure.
    ASSERT_EQ(KeychainSecrets::save(value, KeychainSecrets::account(hostID, kind), protectedItem, true),
              SecretStore::Status::Success);
}
