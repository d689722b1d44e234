#include "platform/QtKeychainSecretStore.h"

#include "platform/SecretServiceLocks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringDecoder>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>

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

// One thread for every qtkeychain job of the process: qtkeychain queues its
// jobs on an executor object that lives on the thread of the first job, so
// that thread must outlive all of them. It stops when the application object
// is destroyed.
class KeychainThread
{
public:
    // The object whose thread runs the jobs; nullptr without an application
    // object or after shut-down.
    static QObject *context()
    {
        QMutexLocker lock(&s_mutex);
        if (!s_context && !s_stopped && QCoreApplication::instance()) {
            s_thread = new QThread;
            s_thread->setObjectName(QStringLiteral("keychain"));
            s_context = new QObject;
            s_context->moveToThread(s_thread);
            s_thread->start();
            qAddPostRoutine(&KeychainThread::stop);
        }
        return s_context;
    }

private:
    static void stop()
    {
        QMutexLocker lock(&s_mutex);
        s_stopped = true;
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

struct JobOutcome {
    Status status = Status::TimedOut;
    QByteArray data;
};

// Written on the keychain thread before the release; read by the caller only
// after acquiring. A caller that gave up leaves it to the job.
struct PendingJob {
    QSemaphore finished;
    JobOutcome outcome;
};

// Runs the job made by `makeJob` on the keychain thread and waits for it.
JobOutcome runJob(std::function<QKeychain::Job *()> makeJob)
{
    QObject *context = KeychainThread::context();
    if (!context)
        return {Status::Unavailable, {}};
    if (QThread::currentThread() == context->thread())
        return {Status::Failed, {}};

    auto pending = std::make_shared<PendingJob>();
    QMetaObject::invokeMethod(context, [makeJob = std::move(makeJob), pending] {
        QKeychain::Job *job = makeJob();
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [pending](QKeychain::Job *finished) {
            pending->outcome.status = statusOf(finished->error());
            auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished);
            if (read && finished->error() == QKeychain::NoError)
                pending->outcome.data = read->binaryData();
            pending->finished.release();
        });
        job->start();
    }, Qt::QueuedConnection);

    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        QtKeychainSecretStore::operationTimeLimit);
    if (!pending->finished.tryAcquire(1, int(limit.count())))
        return {Status::TimedOut, {}};
    return pending->outcome;
}

Status writeJob(const QString &service, const QString &account, const QByteArray &data)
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
    }).status;
}

JobOutcome readJob(const QString &service, const QString &account)
{
    JobOutcome outcome = runJob([service, account] {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        return job;
    });
    // A locked keyring must not pass for an empty one.
    if (outcome.status == Status::NotFound)
        outcome.status = SecretServiceLocks::confirmMissing(service, account);
    return outcome;
}

Status deleteJob(const QString &service, const QString &account)
{
    const Status status = runJob([service, account] {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    }).status;
    if (status != Status::Success && status != Status::NotFound)
        return status;
    // A locked keyring leaves its items in place and still answers a delete
    // with success (or "not found"): the delete has worked only when no item
    // is left, locked or not.
    const Status left = SecretServiceLocks::confirmMissing(service, account);
    return left == Status::NotFound ? Status::Success : left;
}

} // namespace

SecretStore::Status QtKeychainSecretStore::writeItem(const QString &service, const QString &account,
                                                     const QByteArray &data, bool requiresUserPresence)
{
    QMutexLocker lock(&itemMutex);
    const QString markerService = presenceMarkerService(service);
    if (requiresUserPresence) {
        // The marker goes first, so that the new value is never readable
        // without the person's answer, not even for a moment.
        if (const Status status = writeJob(markerService, account, presenceMarkerValue); status != Status::Success)
            return status;
        return writeJob(service, account, data);
    }
    if (const Status status = writeJob(service, account, data); status != Status::Success)
        return status;
    // Should the marker stay, the item stays protected: the save reports the
    // failure, but nothing is opened up.
    return deleteJob(markerService, account);
}

SecretStore::StoredItem QtKeychainSecretStore::readItem(const QString &service, const QString &account)
{
    QMutexLocker lock(&itemMutex);
    JobOutcome value = readJob(service, account);
    if (value.status != Status::Success)
        return {value.status, {}, false};
    const JobOutcome marker = readJob(presenceMarkerService(service), account);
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
    QMutexLocker lock(&itemMutex);
    if (const Status status = deleteJob(service, account); status != Status::Success)
        return status;
    return deleteJob(presenceMarkerService(service), account);
}
