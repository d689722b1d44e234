#include "platform/QtKeychainSecretStore.h"

#include "platform/SecretServiceConnection.h"
#include "platform/SecretServiceLocks.h"

#include <QCoreApplication>
#include <QList>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringDecoder>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using Status = SecretStore::Status;

const QByteArray presenceMarkerValue = QByteArrayLiteral("1");

// An item is a value and its marker, written in two steps; steps of two
// callers on one account must not interleave, or a protected value could end
// up without its marker.
QMutex itemMutex;

QString presenceMarkerService(const QString &service)
{
    return service + QStringLiteral(".user-presence");
}

struct JobOutcome {
    Status status = Status::TimedOut;
    QByteArray data;
};

// One job's answer, given once: by the job on the keychain thread, or by
// the shut-down when the job can no longer answer. A caller that gave up
// waiting leaves it to the job.
class PendingJob
{
public:
    void settle(JobOutcome outcome)
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_settled)
                return;
            m_settled = true;
            m_outcome = std::move(outcome);
        }
        m_finished.release();
    }

    std::optional<JobOutcome> wait(std::chrono::milliseconds limit)
    {
        if (!m_finished.tryAcquire(1, int(limit.count())))
            return std::nullopt;
        QMutexLocker lock(&m_mutex);
        return std::move(m_outcome);
    }

private:
    QMutex m_mutex;
    bool m_settled = false;
    JobOutcome m_outcome;
    QSemaphore m_finished;
};

// One thread for every qtkeychain job of the process: qtkeychain queues its
// jobs on an executor object that lives on the thread of the first job, so
// that thread must outlive all of them. It stops when the application object
// is destroyed, and whoever still waits for a job is answered then.
class KeychainThread
{
public:
    // The object whose thread runs the jobs; nullptr without an application
    // object or after shut-down. `pending` waits for a job there: until
    // shut-down, which answers it with Unavailable.
    static QObject *context(const std::shared_ptr<PendingJob> &pending)
    {
        QMutexLocker lock(&s_mutex);
        if (!s_context && !s_stopped && QCoreApplication::instance()) {
            s_thread = new QThread;
            s_thread->setObjectName(QStringLiteral("keychain"));
            s_context = new QObject;
            s_context->moveToThread(s_thread);
            s_thread->start();
            qAddPostRoutine(&KeychainThread::stop);
            SecretServiceConnection::noteOwner();
        }
        if (s_context) {
            s_waiting.removeIf([](const std::weak_ptr<PendingJob> &job) { return job.expired(); });
            s_waiting.append(pending);
        }
        return s_context;
    }

private:
    static void stop()
    {
        QMutexLocker lock(&s_mutex);
        s_stopped = true;
        for (const std::weak_ptr<PendingJob> &waiting : std::as_const(s_waiting)) {
            if (const std::shared_ptr<PendingJob> job = waiting.lock())
                job->settle({Status::Unavailable, {}});
        }
        s_waiting.clear();
        if (!s_thread)
            return;
        s_thread->quit();
        // A job stuck in the bus keeps the thread; it is left behind rather
        // than torn down under the job's feet.
        if (s_thread->wait(QDeadlineTimer(std::chrono::seconds(5)))) {
            delete s_context;
            delete s_thread;
        }
        s_context = nullptr;
        s_thread = nullptr;
    }

    static inline QMutex s_mutex;
    static inline QThread *s_thread = nullptr;
    static inline QObject *s_context = nullptr;
    static inline bool s_stopped = false;
    static inline QList<std::weak_ptr<PendingJob>> s_waiting;
};

Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return Status::Success;
    case QKeychain::EntryNotFound:
        return Status::NotFound;
    case QKeychain::AccessDeniedByUser:
        return Status::Cancelled;
    case QKeychain::AccessDenied:
        return Status::AccessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Status::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    return Status::Failed;
}

using MakeJob = std::function<QKeychain::Job *()>;

// Starts the job made by `makeJob` on the keychain thread and waits for it
// for at most `limit`.
JobOutcome runJobOnce(const MakeJob &makeJob, std::chrono::milliseconds limit, bool reconnect)
{
    auto pending = std::make_shared<PendingJob>();
    QObject *context = KeychainThread::context(pending);
    if (!context)
        return {Status::Unavailable, {}};
    if (QThread::currentThread() == context->thread())
        return {Status::Failed, {}};

    QMetaObject::invokeMethod(context, [makeJob, pending, reconnect] {
        if (reconnect)
            SecretServiceConnection::drop();
        QKeychain::Job *job = makeJob();
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [pending](QKeychain::Job *finished) {
            JobOutcome outcome{statusOf(finished->error()), {}};
            auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished);
            if (read && finished->error() == QKeychain::NoError)
                outcome.data = read->binaryData();
            pending->settle(std::move(outcome));
        });
        job->start();
    }, Qt::QueuedConnection);

    return pending->wait(limit).value_or(JobOutcome{Status::TimedOut, {}});
}

// Runs the job and waits for it. A job that failed because another keyring
// daemon has taken over the service since the last job runs once more over
// a new connection to that one.
JobOutcome runJob(const MakeJob &makeJob, std::chrono::milliseconds limit)
{
    JobOutcome outcome = runJobOnce(makeJob, limit, false);
    if (outcome.status == Status::Failed && SecretServiceConnection::ownerChanged())
        outcome = runJobOnce(makeJob, limit, true);
    return outcome;
}

Status writeJob(const QString &service, const QString &account, const QByteArray &data,
                std::chrono::milliseconds limit)
{
    // Values are stored as text, so that the Secret Service holds exactly
    // their UTF-8 bytes. qtkeychain keeps text and binary values of one key
    // as two separate items there, and a later read may find either; so only
    // the one form is ever written, and bytes that are not text are refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(data);
    if (utf8.hasError())
        return Status::Failed;
    return runJob([service, account, text] {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setTextData(text);
        return job;
    }, limit).status;
}

JobOutcome readJob(const QString &service, const QString &account, std::chrono::milliseconds limit)
{
    JobOutcome outcome = runJob([service, account] {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        return job;
    }, limit);
    // A locked keyring must not pass for an empty one.
    if (outcome.status == Status::NotFound)
        outcome.status = SecretServiceLocks::confirmMissing(service, account);
    return outcome;
}

Status deleteJob(const QString &service, const QString &account, std::chrono::milliseconds limit)
{
    const Status status = runJob([service, account] {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    }, limit).status;
    if (status != Status::Success && status != Status::NotFound)
        return status;
    // A locked keyring leaves its items in place and still answers a delete
    // with success (or "not found"): the delete has worked only when no item
    // is left, locked or not.
    const Status left = SecretServiceLocks::confirmMissing(service, account);
    return left == Status::NotFound ? Status::Success : left;
}

} // namespace

QtKeychainSecretStore::QtKeychainSecretStore(std::chrono::milliseconds timeLimit)
    : m_timeLimit(timeLimit)
{
}

SecretStore::Status QtKeychainSecretStore::writeItem(const QString &service, const QString &account,
                                                     const QByteArray &data, bool requiresUserPresence)
{
    // Copied: a worker that waited for the keyring may come back to a store
    // that was uninstalled and destroyed meanwhile.
    const std::chrono::milliseconds limit = m_timeLimit;
    QMutexLocker lock(&itemMutex);
    const QString markerService = presenceMarkerService(service);
    if (requiresUserPresence) {
        // The marker goes first, so that the new value is never readable
        // without the person's answer, not even for a moment.
        if (const Status status = writeJob(markerService, account, presenceMarkerValue, limit);
            status != Status::Success)
            return status;
        return writeJob(service, account, data, limit);
    }
    if (const Status status = writeJob(service, account, data, limit); status != Status::Success)
        return status;
    // Should the marker stay, the item stays protected: the save reports the
    // failure, but nothing is opened up.
    return deleteJob(markerService, account, limit);
}

SecretStore::StoredItem QtKeychainSecretStore::readItem(const QString &service, const QString &account)
{
    const std::chrono::milliseconds limit = m_timeLimit;
    QMutexLocker lock(&itemMutex);
    JobOutcome value = readJob(service, account, limit);
    if (value.status != Status::Success)
        return {value.status, {}, false};
    const JobOutcome marker = readJob(presenceMarkerService(service), account, limit);
    switch (marker.status) {
    case Status::Success:
        return {Status::Success, std::move(value.data), true};
    case Status::NotFound:
        return {Status::Success, std::move(value.data), false};
    default:
        // Whether the item is protected cannot be told: keep it closed.
        value.data.fill('\0');
        return {marker.status, {}, false};
    }
}

SecretStore::Status QtKeychainSecretStore::removeItem(const QString &service, const QString &account)
{
    const std::chrono::milliseconds limit = m_timeLimit;
    QMutexLocker lock(&itemMutex);
    if (const Status status = deleteJob(service, account, limit); status != Status::Success)
        return status;
    return deleteJob(presenceMarkerService(service), account, limit);
}
