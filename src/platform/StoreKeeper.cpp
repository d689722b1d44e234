#include "platform/StoreKeeper.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<StoreKeeper *> installed{nullptr};

} // namespace

StoreKeeper::StoreKeeper(std::chrono::milliseconds retryInterval, QObject *parent)
    : QObject(parent)
    , m_retryTimer(this)
{
    m_retryTimer.setInterval(retryInterval);
    connect(&m_retryTimer, &QTimer::timeout, this, &StoreKeeper::retryUnsaved);
}

StoreKeeper::~StoreKeeper()
{
    StoreKeeper *self = this;
    installed.compare_exchange_strong(self, nullptr);
}

StoreKeeper *StoreKeeper::shared()
{
    if (StoreKeeper *keeper = installed.load())
        return keeper;
    // Lives for the rest of the run: stores of any thread may save up to
    // the end.
    static StoreKeeper *const fallback = [] {
        auto *keeper = new StoreKeeper;
        // Its signals and timer belong to the main thread, wherever a store
        // first asked for it.
        if (QCoreApplication::instance() && keeper->thread() != QCoreApplication::instance()->thread())
            keeper->moveToThread(QCoreApplication::instance()->thread());
        return keeper;
    }();
    return fallback;
}

void StoreKeeper::setShared(StoreKeeper *keeper)
{
    installed.store(keeper);
}

std::shared_ptr<QMutex> StoreKeeper::writeLock(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    std::shared_ptr<QMutex> &writeLock = m_writeLocks[path];
    if (!writeLock)
        writeLock = std::make_shared<QMutex>();
    return writeLock;
}

bool StoreKeeper::save(const QString &path, const QString &contents, const QByteArray &bytes)
{
    std::optional<StoreWriteFailure> failure;
    bool changed = false;
    {
        const std::shared_ptr<QMutex> fileLock = writeLock(path);
        const QMutexLocker writing(fileLock.get());
        failure = write(path, contents, bytes);
        changed = settle(path, bytes, failure);
    }
    if (changed)
        emitLater(&StoreKeeper::unsavedChanged);
    // A file just written says the disk takes writes again: the others are
    // tried at once.
    scheduleRetry(!failure);
    return !failure;
}

std::optional<StoreWriteFailure> StoreKeeper::write(const QString &path, const QString &contents,
                                                    const QByteArray &bytes)
{
    StoreWriteFailure failure{.path = path, .contents = contents};
    if (bytes.size() > StoreFile::maximumStoreSize) {
        failure.cause = StoreWriteFailure::Cause::tooLarge;
        failure.bound = StoreFile::maximumStoreSize;
        return failure;
    }
    std::optional<StoreSetAside> held;
    {
        const QMutexLocker lock(&m_mutex);
        if (const auto found = m_heldFiles.constFind(path); found != m_heldFiles.constEnd())
            held = *found;
    }
    if (held) {
        StoreFile::keepAside(path, *held);
        if (StoreFile::isTaken(path)) {
            failure.cause = StoreWriteFailure::Cause::unreadableFileInTheWay;
            return failure;
        }
        {
            const QMutexLocker lock(&m_mutex);
            m_heldFiles.remove(path);
        }
        // Told again, now with where it was kept.
        if (!held->keptAs.isEmpty()) {
            held->moment = StoreSetAside::Moment::whileRunning;
            reportSetAside(*held);
        }
    }
    if (StoreFile::write(path, bytes, &failure.errorNumber))
        return std::nullopt;
    return failure;
}

bool StoreKeeper::settle(const QString &path, const QByteArray &bytes, const std::optional<StoreWriteFailure> &failure)
{
    const QMutexLocker lock(&m_mutex);
    if (!failure)
        return m_unsaved.remove(path) > 0;
    const auto found = m_unsaved.find(path);
    if (found == m_unsaved.end()) {
        m_unsaved.insert(path, Unsaved{*failure, bytes, ++m_failureCount});
        return true;
    }
    found->failure = *failure;
    found->bytes = bytes;
    return false;
}

void StoreKeeper::reportSetAside(const StoreSetAside &setAside)
{
    {
        const QMutexLocker lock(&m_mutex);
        // What stays where it was (a cloud value read again and again) is
        // told once.
        const auto isTold = [&](const StoreSetAside &told) {
            return told.keptAs.isEmpty() && told.path == setAside.path && told.flaw == setAside.flaw
                   && told.detail == setAside.detail && told.tookNone == setAside.tookNone
                   && told.keptLocal == setAside.keptLocal;
        };
        if (setAside.keptAs.isEmpty() && std::ranges::any_of(m_setAside, isTold))
            return;
        m_setAside.append(setAside);
        // A file that was not read, and stands where it stood, is not
        // written over.
        const bool wasRead = setAside.origin == StoreSetAside::Origin::cloudValue
                             || setAside.flaw == StoreSetAside::Flaw::repeatedIDs;
        if (setAside.keptAs.isEmpty() && !wasRead && StoreFile::isTaken(setAside.path))
            m_heldFiles.insert(setAside.path, setAside);
    }
    emitLater(&StoreKeeper::setAsideReported);
}

QList<StoreSetAside> StoreKeeper::setAsideFiles() const
{
    const QMutexLocker lock(&m_mutex);
    return m_setAside;
}

QList<StoreWriteFailure> StoreKeeper::unsaved() const
{
    QList<const Unsaved *> entries;
    const QMutexLocker lock(&m_mutex);
    for (const Unsaved &entry : m_unsaved)
        entries.append(&entry);
    std::ranges::sort(entries, {}, &Unsaved::order);
    QList<StoreWriteFailure> failures;
    for (const Unsaved *entry : std::as_const(entries))
        failures.append(entry->failure);
    return failures;
}

std::optional<StoreWriteFailure> StoreKeeper::unsavedFailure(const QString &path) const
{
    const QMutexLocker lock(&m_mutex);
    const auto found = m_unsaved.constFind(path);
    return found == m_unsaved.constEnd() ? std::nullopt : std::optional(found->failure);
}

void StoreKeeper::markTold(const QString &path)
{
    const QMutexLocker lock(&m_mutex);
    if (const auto found = m_unsaved.find(path); found != m_unsaved.end())
        found->told = true;
}

bool StoreKeeper::isTold(const QString &path) const
{
    const QMutexLocker lock(&m_mutex);
    const auto found = m_unsaved.constFind(path);
    return found != m_unsaved.constEnd() && found->told;
}

bool StoreKeeper::retryUnsaved()
{
    bool changed = false;
    for (const StoreWriteFailure &unsavedFile : unsaved()) {
        const std::shared_ptr<QMutex> fileLock = writeLock(unsavedFile.path);
        const QMutexLocker writing(fileLock.get());
        QByteArray bytes;
        {
            // Saved meanwhile by its store.
            const QMutexLocker lock(&m_mutex);
            const auto found = m_unsaved.constFind(unsavedFile.path);
            if (found == m_unsaved.constEnd())
                continue;
            bytes = found->bytes;
        }
        changed |= settle(unsavedFile.path, bytes, write(unsavedFile.path, unsavedFile.contents, bytes));
    }
    if (changed)
        emitLater(&StoreKeeper::unsavedChanged);
    const QMutexLocker lock(&m_mutex);
    return m_unsaved.isEmpty();
}

void StoreKeeper::emitLater(void (StoreKeeper::*signal)())
{
    // Queued even on this thread: a screen that tells a failure itself
    // marks it before anyone else hears of it.
    QMetaObject::invokeMethod(this, [this, signal] { Q_EMIT(this->*signal)(); }, Qt::QueuedConnection);
}

void StoreKeeper::scheduleRetry(bool now)
{
    QMetaObject::invokeMethod(
        this,
        [this, now] {
            const bool unsavedLeft = !unsaved().isEmpty() && !(now && retryUnsaved());
            if (!unsavedLeft)
                m_retryTimer.stop();
            else if (!m_retryTimer.isActive())
                m_retryTimer.start();
        },
        Qt::QueuedConnection);
}
