#include "ssh/SFTPConnection.h"

#include "ssh/SFTPDownload.h"
#include "ssh/SFTPLeftoverRemoval.h"
#include "ssh/SFTPListingRead.h"
#include "ssh/SFTPQueuedOperation.h"
#include "ssh/SFTPReadTransfer.h"
#include "ssh/SFTPWorker.h"
#include "ssh/SFTPWriteTransfer.h"
#include "ssh/SSHCancellation.h"

#include <QFutureWatcher>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// Memory reserved up front for a file read into memory. The expected size
// comes from the server's listing; a bogus one must not exhaust memory
// before the first byte arrives.
constexpr quint64 maxReservation = 64 * 1024 * 1024;

// How often a cancelled request that is still cleaning up is looked at, to
// cut it off once its server has stopped answering (SFTPLinkWatch).
constexpr std::chrono::milliseconds cancelledRequestLookInterval{250};

} // namespace

SFTPConnection::SFTPConnection(Host host, std::optional<Host> jumpHost,
                               SSHHostKeyFirstContactHandler onFirstContactHostKey,
                               std::shared_ptr<SFTPLeftovers> leftovers)
    : m_cancellation(std::make_shared<SSHCancellation>())
    , m_callbackContext(std::make_unique<QObject>())
    , m_cancelledRequestLook(new QTimer(m_callbackContext.get()))
    , m_worker(std::make_unique<SFTPWorker>(
          SFTPWorker::Setup{std::move(host), std::move(jumpHost), std::move(onFirstContactHostKey),
                            std::move(leftovers),
                            // The context outlives the worker; a change still
                            // queued when it goes is dropped with it.
                            [this, context = m_callbackContext.get()](const SFTPSessionChange &change) {
                                QMetaObject::invokeMethod(
                                    context,
                                    [this, change] {
                                        if (m_sessionHandler)
                                            m_sessionHandler(change);
                                    },
                                    Qt::QueuedConnection);
                            }},
          m_cancellation))
{
    m_cancelledRequestLook->setInterval(cancelledRequestLookInterval);
    QObject::connect(m_cancelledRequestLook, &QTimer::timeout, m_callbackContext.get(),
                     [this] { lookForStalledCancelledRequests(); });
}

SFTPConnection::~SFTPConnection()
{
    m_worker.reset();
}

template<typename T, typename Body>
QFuture<T> SFTPConnection::request(Body body)
{
    using Operation = SFTPQueuedOperation<T>;
    auto operation = std::make_shared<Operation>(
        [body = std::move(body)](SFTPWorker &worker, const auto &) -> std::optional<typename Operation::Value> {
            if constexpr (std::is_void_v<T>) {
                body(worker);
                return std::monostate{};
            } else {
                return body(worker);
            }
        });
    return posted<T>(std::move(operation));
}

template<typename T, typename Transfer>
QFuture<T> SFTPConnection::transfer(std::shared_ptr<Transfer> transfer, std::function<T()> result)
{
    using Operation = SFTPQueuedOperation<T>;
    // Moved, not copied: the worker must hold the only reference, so that the
    // transfer (and the remote file it holds open) is released on the worker
    // thread even when the operation ends before this call returns.
    auto operation = std::make_shared<Operation>(
        [transfer = std::move(transfer), result = std::move(result)](
            SFTPWorker &worker, const auto &check) -> std::optional<typename Operation::Value> {
            if (!transfer->step(worker, check))
                return std::nullopt;
            if constexpr (std::is_void_v<T>)
                return std::monostate{};
            else
                return result();
        });
    return posted<T>(std::move(operation));
}

template<typename T>
QFuture<T> SFTPConnection::posted(std::shared_ptr<SFTPQueuedOperation<T>> operation)
{
    QFuture<T> future = operation->promise()->future();
    // Whoever cancels the future sees it end at once; the looks for a
    // request that the server no longer answers start.
    auto *watcher = new QFutureWatcher<T>(m_callbackContext.get());
    QObject::connect(watcher, &QFutureWatcherBase::canceled, m_cancelledRequestLook,
                     [this, promise = operation->promise()] {
                         promise->endIfCancelled();
                         m_cancelledRequestLook->start();
                     });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    m_worker->post(std::move(operation));
    return future;
}

void SFTPConnection::lookForStalledCancelledRequests()
{
    if (!m_worker->cutOffStalledCancelledStep())
        m_cancelledRequestLook->stop();
}

SFTPProgressRelay SFTPConnection::onCreatingThread(SFTPProgressRelay::Handler progress) const
{
    // The context outlives the worker, the relay's only user.
    return SFTPProgressRelay(m_callbackContext.get(), m_cancellation, std::move(progress));
}

SFTPProgressRelay SFTPConnection::onCreatingThread(ProgressHandler progress) const
{
    if (!progress)
        return {};
    return onCreatingThread([progress = std::move(progress)](double fraction, quint64) { progress(fraction); });
}

void SFTPConnection::setSessionHandler(SessionHandler handler)
{
    m_sessionHandler = std::move(handler);
}

QFuture<void> SFTPConnection::connect()
{
    return request<void>([](SFTPWorker &worker) { worker.connect(); });
}

QFuture<void> SFTPConnection::reconnect()
{
    return request<void>([](SFTPWorker &worker) { worker.ensureConnected(); });
}

QFuture<void> SFTPConnection::disconnect()
{
    return request<void>([](SFTPWorker &worker) { worker.disconnect(); });
}

QFuture<QList<QByteArray>> SFTPConnection::removeLeftovers()
{
    auto removal = std::make_shared<SFTPLeftoverRemoval>();
    // Taken from the step that completed the removal, as a listing is.
    const SFTPLeftoverRemoval *done = removal.get();
    return transfer<QList<QByteArray>>(std::move(removal),
                                       std::function<QList<QByteArray>()>([done] { return done->answered(); }));
}

void SFTPConnection::cancelAll()
{
    m_worker->cancelAll();
    m_cancelledRequestLook->start();
}

void SFTPConnection::cutOff()
{
    m_worker->stop();
}

QFuture<QByteArray> SFTPConnection::homeDirectory()
{
    return request<QByteArray>([](SFTPWorker &worker) { return worker.homeDirectory(); });
}

QFuture<SFTPListing> SFTPConnection::listDirectory(const QByteArray &path)
{
    auto listing = std::make_shared<SFTPListingRead>(path);
    // The result is taken once the read is complete, from the step that
    // completed it: the worker holds the only other reference.
    SFTPListingRead *read = listing.get();
    return transfer<SFTPListing>(std::move(listing), std::function<SFTPListing()>([read] { return read->takeListing(); }));
}

QFuture<std::optional<SFTPEntry>> SFTPConnection::stat(const QByteArray &path)
{
    return request<std::optional<SFTPEntry>>([path](SFTPWorker &worker) { return worker.stat(path); });
}

QFuture<QByteArray> SFTPConnection::readFile(const QByteArray &path, quint64 maximumSize,
                                             std::optional<quint64> expectedSize, ProgressHandler progress)
{
    auto data = std::make_shared<QByteArray>();
    if (expectedSize)
        data->reserve(qsizetype(std::min({*expectedSize, maximumSize, maxReservation})));
    // Without a size above 0 to scale by, a read only reports its end.
    const std::optional<quint64> scale = expectedSize.value_or(0) > 0 ? expectedSize : std::nullopt;
    auto reader = std::make_shared<SFTPReadTransfer>(path, maximumSize, scale, onCreatingThread(std::move(progress)),
                                                     [data](QByteArrayView piece) { data->append(piece); });
    return transfer<QByteArray>(std::move(reader), std::function<QByteArray()>([data] { return std::move(*data); }));
}

QFuture<void> SFTPConnection::downloadFile(const QByteArray &remotePath, const QUrl &localFile,
                                           std::optional<quint64> expectedSize, DownloadProgressHandler progress)
{
    if (!localFile.isLocalFile())
        return QtFuture::makeExceptionalFuture<void>(
            std::make_exception_ptr(std::invalid_argument("The download target is not a local file.")));
    return transfer<void>(std::make_shared<SFTPDownload>(remotePath, localFile.toLocalFile(), expectedSize,
                                                         onCreatingThread(std::move(progress))),
                          {});
}

QFuture<void> SFTPConnection::writeFile(const QByteArray &data, const QByteArray &path, SFTPWriteMode mode,
                                        ProgressHandler progress)
{
    return transfer<void>(std::make_shared<SFTPWriteTransfer>(SFTPUploadSource::bytes(data), path, mode,
                                                              onCreatingThread(std::move(progress))),
                          {});
}

QFuture<void> SFTPConnection::uploadFile(const QString &localPath, const QByteArray &path, SFTPWriteMode mode,
                                         ProgressHandler progress)
{
    return transfer<void>(std::make_shared<SFTPWriteTransfer>(SFTPUploadSource::localFile(localPath), path, mode,
                                                              onCreatingThread(std::move(progress))),
                          {});
}

QFuture<void> SFTPConnection::createDirectory(const QByteArray &path)
{
    return request<void>([path](SFTPWorker &worker) { worker.createDirectory(path); });
}

QFuture<void> SFTPConnection::remove(const SFTPEntry &entry)
{
    return request<void>([entry](SFTPWorker &worker) { worker.remove(entry); });
}

QFuture<void> SFTPConnection::rename(const QByteArray &from, const QByteArray &to)
{
    return request<void>([from, to](SFTPWorker &worker) { worker.rename(from, to); });
}
