#pragma once

#include "stores/HostStore.h"
#include "platform/FolderCloudKeyValueStore.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One "device": a host store with a data folder of its own, mirrored through
// a folder cloud store that other devices may share.
struct HostStoreDevice
{
    HostStoreDevice(const QString &dataFolder, const QString &cloudFolder);

    // What this device's files and its view of the cloud hold.
    std::optional<QByteArray> hostsFile() const;
    std::optional<QByteArray> tombstonesFile() const;
    std::optional<QByteArray> cloudHosts() const;
    std::optional<QByteArray> cloudTombstones() const;

    // Waits until the start-up pull has seeded or merged the cloud: both
    // cloud keys exist.
    bool waitForCloudValues();

    FolderCloudKeyValueStore cloud;
    HostStore store;
};

// The host with that id in a store's list, or null.
const Host *findHost(const QList<Host> &hosts, const QUuid &id);

// The time allowed for a change to travel through the cloud folder.
inline constexpr int cloudTimeoutMs = 10000;
