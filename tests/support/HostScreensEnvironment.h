#pragma once

#include "secrets/KeychainSecretKind.h"
#include "stores/SSHKeyStore.h"
#include "support/HostStoreDevice.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"

#include <QTemporaryDir>

#include <optional>

// What the host list and the host editor work with, isolated for one test:
// fresh settings, an empty in-memory secret store, and a host store and a
// key store in a temporary folder of their own.
class HostScreensEnvironment
{
public:
    HostScreensEnvironment();

    HostStore &hosts() { return m_device.store; }
    SSHKeyStore &keys() { return m_keys; }
    InMemorySecretStore &secrets() { return *m_secrets; }
    UserDefaults &defaults() { return *m_defaults; }

    // A host's secret item of this kind as stored (read without any prompt
    // handling; a protected item needs a presence provider that confirms).
    std::optional<QString> secret(const QUuid &hostID, KeychainSecretKind kind);
    // Whether the item is stored, without reading its value.
    bool hasSecret(const QUuid &hostID, KeychainSecretKind kind);
    void setSecret(const QUuid &hostID, KeychainSecretKind kind, const QString &value, bool protectedItem = false);

private:
    QTemporaryDir m_dir;
    ScopedUserDefaults m_defaults;
    ScopedSecretStore m_secrets;
    HostStoreDevice m_device;
    SSHKeyStore m_keys;
};
