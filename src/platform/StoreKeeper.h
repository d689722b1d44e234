#pragma once

#include "platform/StoreFile.h"
#include "platform/StoreSetAside.h"
#include "platform/StoreWriteFailure.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// Loads and saves every store's file, and keeps what went wrong until the
// person has been told: the files set aside as unreadable, and the saves
// that failed. The app layer shows both; the stores know nothing of how.
//
// A failed save keeps the bytes it meant to write. They are written again at
// the store's next save (which brings newer bytes), a moment after another
// store's save succeeds, every retryInterval, and when asked (before the app
// quits); a save of a file that stays unsaved is reported once, until it
// succeeds. A file that could not be read at start nor moved aside is never
// written over: its saves fail until it can be moved.
//
// Any thread may load and save; writes of one file never overlap, so a retry
// cannot put older bytes over a newer save. Signals are emitted on the
// keeper's thread.
class StoreKeeper : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds defaultRetryInterval{30};

    explicit StoreKeeper(std::chrono::milliseconds retryInterval = defaultRetryInterval, QObject *parent = nullptr);
    ~StoreKeeper() override;

    // The one every store uses: the installed one, else one made for the
    // process on first use.
    static StoreKeeper *shared();
    // Installs the shared keeper (a test its own); the caller keeps
    // ownership and uninstalls it (nullptr) before it goes.
    static void setShared(StoreKeeper *keeper);

    // StoreFile::load, telling what was set aside. A file that could not be
    // moved aside is not written over by a later save.
    template <typename T>
    std::optional<T> load(const QString &path, std::optional<T> (*decode)(const QByteArray &),
                          StoreFile::Refusal<T> refuse = nullptr)
    {
        std::optional<StoreSetAside> setAside;
        std::optional<T> value = StoreFile::load(path, decode, refuse, &setAside);
        if (setAside)
            reportSetAside(*setAside);
        return value;
    }

    // Writes the whole file. False when that failed: the bytes are kept
    // and written later, and the failure is reported (once). `contents`
    // names what the file holds in a sentence ("your hosts").
    bool save(const QString &path, const QString &contents, const QByteArray &bytes);

    // Something a store read and did not take, or changed as it took it;
    // told once.
    void reportSetAside(const StoreSetAside &setAside);

    // Every file set aside so far, oldest first.
    QList<StoreSetAside> setAsideFiles() const;
    // The files whose last save failed, in the order they first failed.
    QList<StoreWriteFailure> unsaved() const;
    // The failure of that file's last save, if it failed.
    std::optional<StoreWriteFailure> unsavedFailure(const QString &path) const;
    // Whether the failure of that file is reported already: a screen that
    // tells the failure itself marks it, so it is not told twice.
    void markTold(const QString &path);
    bool isTold(const QString &path) const;

    // Writes every unsaved file again; true when none is left unsaved.
    bool retryUnsaved();

Q_SIGNALS:
    // A file was set aside (emitted for each, in order).
    void setAsideReported();
    // A file became unsaved, or was saved again.
    void unsavedChanged();

private:
    struct Unsaved
    {
        StoreWriteFailure failure;
        QByteArray bytes;
        qint64 order = 0;
        bool told = false;
    };

    // Serialises the writes of one file.
    std::shared_ptr<QMutex> writeLock(const QString &path);
    // Under the file's write lock. Empty when written.
    std::optional<StoreWriteFailure> write(const QString &path, const QString &contents, const QByteArray &bytes);
    // After a write: keeps or forgets the unsaved bytes; true when the set
    // of unsaved files changed.
    bool settle(const QString &path, const QByteArray &bytes, const std::optional<StoreWriteFailure> &failure);
    void emitLater(void (StoreKeeper::*signal)());
    // Starts the periodic retry while a file is unsaved, stops it after;
    // retries at once first when `now`.
    void scheduleRetry(bool now);

    mutable QMutex m_mutex;
    QHash<QString, std::shared_ptr<QMutex>> m_writeLocks;
    QHash<QString, Unsaved> m_unsaved;
    // Unreadable files that are still in the way of a save, as reported.
    QHash<QString, StoreSetAside> m_heldFiles;
    QList<StoreSetAside> m_setAside;
    qint64 m_failureCount = 0;
    QTimer m_retryTimer;
};
