#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// A per-user store of byte values under string keys that all of the user's
// devices share. Reads and writes act on this device's copy at once; carrying
// them to the other devices is the backend's business and best effort.
//
// data, setData, remove and synchronize may be called from any thread.
class CloudKeyValueStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The value under the key; nothing when the key holds no value at all.
    virtual std::optional<QByteArray> data(const QString &key) const = 0;
    virtual void setData(const QByteArray &value, const QString &key) = 0;
    virtual void remove(const QString &key) = 0;
    // Brings this device's copy up to date as far as the backend can; the
    // result only says whether that worked.
    virtual bool synchronize() = 0;

Q_SIGNALS:
    // Another device or process changed (or removed) these keys. Never
    // emitted for this store's own writes. May be emitted on any thread that
    // calls synchronize; receivers in other threads get it queued.
    void changedExternally(const QStringList &keys);
};
