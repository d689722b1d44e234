/*
 * Pairs a folder-backed cloud store with a host store built on it, and reads back the store's own
 * files and the cloud's two keys so that tests can compare devices.
 */
#include "support/HostStoreDevice.h"

#include "platform/StoreFile.h"

#include <QTest>

#include <algorithm>

// cloud is declared before store, so it is built first, and the pointer handed to store already
// refers to a constructed object.
HostStoreDevice::HostStoreDevice(const QString &dataFolder, const QString &cloudFolder)
    : cloud(cloudFolder)
    , store(&cloud, dataFolder)
{
}

std::optional<QByteArray> HostStoreDevice::hostsFile() const
{
    return StoreFile::read(store.fileName());
}

std::optional<QByteArray> HostStoreDevice::tombstonesFile() const
{
    return StoreFile::read(store.tombstoneFileName());
}

std::optional<QByteArray> HostStoreDevice::cloudHosts() const
{
    return cloud.data(HostStore::cloudHostsKey);
}

std::optional<QByteArray> HostStoreDevice::cloudTombstones() const
{
    return cloud.data(HostStore::cloudTombstonesKey);
}

bool HostStoreDevice::waitForCloudValues()
{
    return QTest::qWaitFor([&] { return cloudHosts() && cloudTombstones(); }, cloudTimeoutMs);
}

const Host *findHost(const QList<Host> &hosts, const QUuid &id)
{
    const auto it = std::find_if(hosts.cbegin(), hosts.cend(), [&](const Host &h) { return h.id == id; });
    return it == hosts.cend() ? nullptr : &*it;
}
