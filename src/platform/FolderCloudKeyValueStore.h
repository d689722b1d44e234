#pragma once

#include "platform/CloudKeyValueStore.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QMutex>
#include <QTimer>

// The cloud key-value store kept as one file per key in a folder that a
// folder-sync tool shares between devices. Each value file is replaced
// atomically, and a watcher on the folder and its files reports what another
// process (the sync tool, another instance) changed. Anything but a regular
// file at a value's name (a link planted through the sync tool) is never
// read or written through: it is moved aside and the key reads as empty.
//
// Values are bounded (maximumValueSize): a larger file at a value's name is
// kept aside like an unreadable one without being read, and a larger value
// is not written, as a cloud store's quota refuses it; the key keeps its
// previous value.
//
// The new files of writes that were killed midway are removed when the store
// is made (see StoreFile::removeAbandonedWrites).
//
// Own writes are told apart by content: the store remembers the bytes it
// last wrote or saw under every key, and a change is external only when the
// file no longer holds those bytes. The watcher lives on the thread that
// created the store.
class FolderCloudKeyValueStore : public CloudKeyValueStore
{
    Q_OBJECT

public:
    // A few thousand hosts fit in far less; a value this large is not ours.
    static constexpr qint64 maximumValueSize = 4 * 1024 * 1024;

    explicit FolderCloudKeyValueStore(QString folder = defaultFolder(), QObject *parent = nullptr);

    // "cloud" beside the app's data files.
    static QString defaultFolder();

    // Keys are percent-encoded into file names ending in ".value", so no key
    // can name a path outside the folder, a hidden file or another key's
    // file. Files whose names are not the exact encoding of a key (temporary
    // files, a sync tool's conflict copies) are not values.
    static QString fileNameForKey(const QString &key);
    static std::optional<QString> keyForFileName(const QString &fileName);

    QString folder() const;

    std::optional<QByteArray> data(const QString &key) const override;
    // A value larger than maximumValueSize is not written.
    void setData(const QByteArray &value, const QString &key) override;
    void remove(const QString &key) override;
    // Looks for changes the watcher may have missed and reports them.
    bool synchronize() override;

private:
    QString pathForKey(const QString &key) const;
    // A value file's bytes; what is set aside is told (StoreKeeper).
    static std::optional<QByteArray> readValue(const QString &path);
    QHash<QString, QByteArray> readFolder() const;
    // Compares the folder with the remembered values, remembers what it
    // found and returns the keys that differ.
    QStringList takeExternalChanges();
    void reportExternalChanges();
    void watchFolder();
    void folderChanged();

    QString m_folder;
    // Guards m_known and makes each write and each comparison one step, so a
    // write in flight on another thread is never mistaken for an outside one.
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_known;
    QFileSystemWatcher m_watcher;
    // Sync tools and in-place writers produce bursts of events; one look at
    // the folder after the burst settles is enough.
    QTimer m_settleTimer;
};
