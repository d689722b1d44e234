// The transfer queue, uploads and downloads of SFTPBrowserModel.

#include "sftp/SFTPBrowserModel.h"

#include "common/VisibleText.h"
#include "ssh/AwaitedFuture.h"
#include "sftp/SFTPConflictRules.h"
#include "sftp/SFTPDownloadsFolder.h"
#include "sftp/SFTPProgressThrottle.h"
#include "ssh/SFTPCancelled.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPFailureMessage.h"
#include "ssh/SFTPPath.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <QCoroSignal>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Callers use this only inside a catch block and act on the stored pointer after the handler ends,
// because a coroutine cannot co_await inside a handler.
std::exception_ptr caught()
{
    return std::current_exception();
}

} // namespace

// Queues bytes held in memory; the queued size is the array's length, so 2048 bytes show as a
// 2048-byte upload.
bool SFTPBrowserModel::enqueueUpload(const QByteArray &data, const QString &filename)
{
    return enqueueUploadPayload(data, filename, quint64(data.size()));
}

// With no name given, the local path serves as the name, and enqueueUploadPayload keeps only its
// last part, so "/tmp/a/b.txt" uploads as "b.txt". The size read here is only for display, and
// performUpload reads it again.
bool SFTPBrowserModel::enqueueUploadFile(const QString &localPath, const QString &filename)
{
    return enqueueUploadPayload(localPath, filename.isEmpty() ? localPath : filename,
                                quint64(QFileInfo(localPath).size()));
}

// Refuses with an error message and false while disconnected. The remote folder is the one open
// now, and the payload records it, so the upload lands there even if the person browses elsewhere
// before it runs. The item's id keys m_payloads, which is where processQueue finds the source.
bool SFTPBrowserModel::enqueueUploadPayload(std::variant<QByteArray, QString> source, const QString &givenName,
                                            quint64 size)
{
    if (!m_isConnected || !m_connection) {
        setErrorMessage(u"Connect before queueing uploads."_s);
        return false;
    }
    const bool isFile = std::holds_alternative<QString>(source);
    const QString name = SFTPConflictRules::sanitizedUploadName(isFile ? QFileInfo(givenName).fileName() : givenName);
    TransferItem item{QUuid::createUuid(), TransferDirection::Upload, name, givenName,
                      SFTPPath::child(m_currentPath, name.toUtf8()), size, 0, 0,
                      TransferState::Kind::Queued, QDateTime::currentDateTimeUtc(), std::nullopt};
    // The payload is stored before the item is appended, since append and the processor it starts
    // may look it up at once.
    m_payloads.emplace(item.id, UploadPayload{std::move(source), name, m_currentPath});
    m_transferQueue->append(std::move(item));
    startQueueProcessorIfNeeded();
    return true;
}

// Folders are refused without an error message. The entry itself is the payload that
// performDownload reads back.
bool SFTPBrowserModel::enqueueDownload(const SFTPEntry &entry)
{
    if (!m_isConnected || !m_connection) {
        setErrorMessage(u"Connect before queueing downloads."_s);
        return false;
    }
    if (entry.isDirectory)
        return false;
    TransferItem item{QUuid::createUuid(), TransferDirection::Download, entry.name, std::nullopt, entry.pathBytes,
                      entry.size, 0, 0, TransferState::Kind::Queued, QDateTime::currentDateTimeUtc(), std::nullopt};
    m_payloads.emplace(item.id, entry);
    m_transferQueue->append(std::move(item));
    startQueueProcessorIfNeeded();
    return true;
}

// The flag keeps one processor looping at a time. Each start raises the generation, so any older
// processor still suspended stops at its next loop check.
void SFTPBrowserModel::startQueueProcessorIfNeeded()
{
    if (m_processorRunning)
        return;
    m_processorRunning = true;
    // The returned task is not awaited. It runs until its first suspension and then continues on
    // its own.
    processQueue(++m_processorGeneration);
}

// Takes Queued items one at a time in list order until none are left, the model is destroyed, or a
// newer generation replaces this one. Each pass starts over from the list, because items can be
// added, cancelled or removed while a transfer is awaited.
QCoro::Task<> SFTPBrowserModel::processQueue(quint64 generation)
{
    const QPointer<SFTPBrowserModel> self(this);
    while (self && generation == m_processorGeneration) {
        // The editor's open or save finishes before the next item starts.
        if (m_slotHolder != SlotHolder::None) {
            // Waits for the slot to be freed, then goes back to the top to check everything again.
            co_await qCoro(this, &SFTPBrowserModel::transferSlotReleased);
            continue;
        }
        const auto &items = m_transferQueue->items();
        const auto next = std::ranges::find_if(
            items, [](const TransferItem &item) { return item.state.kind() == TransferState::Kind::Queued; });
        // No Queued item is left, so the processor ends and queueProcessorDidFinish clears the
        // running flag.
        if (next == items.cend())
            break;
        // After a lost connection, one attempt to connect again: a server
        // still there (its SFTP service ended, the connection was reset)
        // takes the queue on, while for one that is gone the queue waits
        // for a reconnect rather than fail item after item.
        if (!m_connectionLostMessage.isEmpty()) {
            // Named: GCC 12 destroys a task awaited within a condition twice.
            const bool reconnected = co_await reconnectSession();
            // A failed reconnect stops the processor and leaves the items Queued.
            // queueProcessorDidFinish does not restart it while the lost-connection message
            // stands.
            if (!reconnected)
                break;
            continue;
        }
        // The id is copied because the iterator is not used across the awaits below.
        const QUuid id = next->id;
        const auto payload = m_payloads.find(id);
        // An item without a payload cannot run. Marking it failed stops this loop from finding it
        // again.
        if (payload == m_payloads.end()) {
            finishItem(id, TransferState::failed(u"Transfer details are no longer available."_s));
            continue;
        }
        if (!m_connection) {
            m_payloads.erase(payload);
            finishItem(id, TransferState::failed(u"SFTP connection is not available."_s));
            continue;
        }
        // From here on, cancelTransfer and removeTransfer treat this item as active and cancel it
        // instead of dropping it.
        setActiveQueuedTransferID(id);
        if (const auto *upload = std::get_if<UploadPayload>(&payload->second))
            co_await performUpload(id, *upload, m_connection);
        else
            co_await performDownload(id, std::get<SFTPEntry>(payload->second), m_connection);
        // A newer processor may already have set its own active id, so only the current generation
        // clears it.
        if (self && generation == m_processorGeneration)
            setActiveQueuedTransferID(std::nullopt);
    }
    if (self)
        queueProcessorDidFinish(generation);
}

// Clears the running flag and the active id. It starts a new processor only when Queued items
// remain and no lost-connection message stands.
void SFTPBrowserModel::queueProcessorDidFinish(quint64 generation)
{
    // A processor that disconnect() ended leaves a newer one alone.
    if (generation != m_processorGeneration)
        return;
    m_processorRunning = false;
    setActiveQueuedTransferID(std::nullopt);
    if (m_transferQueue->queuedTransferCount() > 0 && m_connectionLostMessage.isEmpty())
        startQueueProcessorIfNeeded();
}

// An item that is not active is only marked Cancelled, with its counters zeroed, and it stays in
// the list. processQueue picks only Queued items, so it never runs.
void SFTPBrowserModel::cancelTransfer(const QUuid &id)
{
    if (id == m_activeQueuedTransferID) {
        cancelActiveTransfer();
        return;
    }
    m_payloads.erase(id);
    m_transferQueue->update(id, [](TransferItem &item) {
        item.state = TransferState::Kind::Cancelled;
        item.progress = 0;
        item.transferredBytes = 0;
    });
}

// The flag makes isCancellation report any failure that follows as a cancellation. When no
// transfer future exists, the request either answers a pending conflict question with Cancel or
// waits for performUpload and performDownload to see the flag.
void SFTPBrowserModel::cancelActiveTransfer()
{
    setTransferCancellationRequested(true);
    setErrorMessage({});
    if (m_activeQueuedTransferID)
        m_transferQueue->update(*m_activeQueuedTransferID,
                                [](TransferItem &item) { item.state = TransferState::Kind::Cancelling; });
    if (!m_currentTransfer) {
        if (m_pendingConflict)
            resolveConflict(SFTPConflictDecision::Cancel);
        return;
    }
    // Cancelling the future ends it at once (the item shows cancelled);
    // behind it, the transfer stops at its next piece and removes what it
    // wrote while the server answers, then the session is closed, and the
    // next request connects again.
    m_currentTransfer->cancel();
    // The coroutine receives the connection and the temporary download URL as copies, so later
    // changes to the members don't affect it. It is not awaited. Errors from disconnecting are
    // ignored, and the partial local file is deleted only after the session has closed.
    [](std::shared_ptr<SFTPConnection> connection, std::optional<QUrl> file) -> QCoro::Task<> {
        if (connection) {
            try {
                co_await awaitedFuture(connection->disconnect());
            } catch (...) {
            }
        }
        if (file)
            deleteLocalFile(*file);
    }(m_connection, m_activeTemporaryDownloadURL);
}

// The active item is cancelled instead and stays listed. Any other item is dropped, and a
// completed download's local file is deleted with it.
void SFTPBrowserModel::removeTransfer(const QUuid &id)
{
    if (id == m_activeQueuedTransferID) {
        cancelActiveTransfer();
        return;
    }
    if (const auto item = m_transferQueue->item(id); item && item->completedFileURL)
        deleteLocalFile(*item->completedFileURL);
    m_payloads.erase(id);
    m_transferQueue->remove(id);
}

// Ids are collected first and removed afterwards, because removing rows while iterating items()
// would break the loop.
void SFTPBrowserModel::clearFinishedTransfers()
{
    QList<QUuid> finished;
    for (const TransferItem &item : m_transferQueue->items()) {
        if (!item.state.isFinished())
            continue;
        if (item.completedFileURL)
            deleteLocalFile(*item.completedFileURL);
        m_payloads.erase(item.id);
        finished.append(item.id);
    }
    for (const QUuid &id : std::as_const(finished))
        m_transferQueue->remove(id);
}

void SFTPBrowserModel::updateTransferProgress(const QUuid &id, double fraction)
{
    m_transferQueue->update(id, [fraction](TransferItem &item) { item.setProgress(fraction); });
}

void SFTPBrowserModel::updateDownloadProgress(const QUuid &id, double fraction, quint64 received)
{
    m_transferQueue->update(id, [=](TransferItem &item) { item.setDownloadProgress(fraction, received); });
}

// The banner tells a running item from a finished one by this id, and the
// item's own state changes before the id is let go.
void SFTPBrowserModel::setActiveQueuedTransferID(std::optional<QUuid> id)
{
    // Setting the same id again emits nothing.
    if (id == m_activeQueuedTransferID)
        return;
    m_activeQueuedTransferID = id;
    Q_EMIT activeTransferChanged();
}

// Uses the active id while its item still exists. Otherwise it returns the first in-flight item in
// list order, or nothing when there is none.
std::optional<TransferItem> SFTPBrowserModel::activeTransfer() const
{
    if (m_activeQueuedTransferID) {
        if (auto item = m_transferQueue->item(*m_activeQueuedTransferID))
            return item;
    }
    const auto &items = m_transferQueue->items();
    const auto found = std::ranges::find_if(items, [](const TransferItem &item) { return item.state.isInFlight(); });
    return found == items.cend() ? std::nullopt : std::optional<TransferItem>(*found);
}

// A pending cancel request takes priority over the error's type, so a connection error raised
// after the person pressed cancel shows as Cancelled. Without a request, only SFTPCancelled
// counts.
bool SFTPBrowserModel::isCancellation(const std::exception_ptr &error) const
{
    if (m_transferCancellationRequested)
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const SFTPCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Dropping the payload together with the state change means a finished item is never run a second
// time.
void SFTPBrowserModel::finishItem(const QUuid &id, const TransferState &state)
{
    m_payloads.erase(id);
    m_transferQueue->update(id, [&state](TransferItem &item) { item.state = state; });
}

void SFTPBrowserModel::deleteLocalFile(const QUrl &url)
{
    // The result is ignored, so a file that is already gone is not an error.
    QFile::remove(url.toLocalFile());
}

// Runs in this order: take the slot, mark the item Preparing, resolve the target (which can ask a
// conflict question), write, mark it Completed, and reload the folder if it is on screen. Every
// exit after the slot is taken releases it, except when the model has been destroyed.
QCoro::Task<> SFTPBrowserModel::performUpload(QUuid id, UploadPayload payload,
                                              std::shared_ptr<SFTPConnection> connection)
{
    const QPointer<SFTPBrowserModel> self(this);
    const quint64 slot = takeTransferSlot(SlotHolder::Queue);
    m_transferQueue->update(id, [&](TransferItem &item) {
        item.state = TransferState::Kind::Preparing;
        item.remotePath = SFTPPath::child(payload.directory, payload.filename.toUtf8());
        item.progress = 0;
        item.transferredBytes = 0;
    });

    std::optional<WriteTarget> target;
    std::exception_ptr failure;
    try {
        target = co_await resolveUploadTarget(payload.filename, payload.directory, connection);
    } catch (...) {
        failure = caught();
    }
    if (!self)
        co_return;
    // A cancel while the target was checked is honoured too: no write
    // starts after the person asked to stop.
    const QString failed = u"Couldn't upload "_s + VisibleText::quoted(payload.filename) + u"."_s;
    // An empty target with no exception, like a cancel request, is shown as Cancelled and not as
    // failed.
    if (failure || !target || m_transferCancellationRequested) {
        const bool cancelled = !failure || isCancellation(failure);
        finishItem(id, cancelled ? TransferState(TransferState::Kind::Cancelled)
                                 : TransferState::failed(SFTPFailureMessage::text(failure, failed)));
        setTransferCancellationRequested(false);
        releaseTransferSlot(slot);
        co_return;
    }

    // The pointer refers into the payload, which lives in this coroutine's frame, so it stays
    // valid across the write below.
    const QString *localFile = std::get_if<QString>(&payload.source);
    // A local file's size is taken again now: it may have changed since
    // it was queued.
    const quint64 size = localFile ? quint64(QFileInfo(*localFile).size())
                                   : quint64(std::get<QByteArray>(payload.source).size());
    setErrorMessage({});
    setTransferCancellationRequested(false);
    m_transferQueue->update(id, [&](TransferItem &item) {
        item.state = TransferState::Kind::Running;
        item.remotePath = target->path;
        item.bytes = size;
        item.progress = 0;
        item.transferredBytes = 0;
    });
    // Progress goes through the throttle, and calls that arrive after the model is destroyed do
    // nothing because of the QPointer check.
    const auto throttle = std::make_shared<SFTPProgressThrottle>([self, id](double fraction, quint64) {
        if (self)
            self->updateTransferProgress(id, fraction);
    });
    auto progress = [throttle](double fraction) { throttle->report(fraction, 0); };
    // Captured by reference. This is sound because the lambda is only used inside the awaited
    // write call, while this frame is alive.
    const WriteStart start = [&](const WriteTarget &to) {
        return localFile ? connection->uploadFile(*localFile, to.path, to.mode, progress)
                         : connection->writeFile(std::get<QByteArray>(payload.source), to.path, to.mode, progress);
    };
    try {
        co_await write(slot, *target, start);
    } catch (...) {
        failure = caught();
    }
    // Delivers any report the throttle is still holding, so the last fraction reaches the item
    // before its final state is set.
    throttle->flush();
    if (!self)
        co_return;
    if (failure) {
        const bool cancelled = isCancellation(failure);
        finishItem(id, cancelled ? TransferState(TransferState::Kind::Cancelled)
                                 : TransferState::failed(SFTPFailureMessage::text(failure, failed)));
        setTransferCancellationRequested(false);
        releaseTransferSlot(slot);
        co_return;
    }
    m_payloads.erase(id);
    m_transferQueue->update(id, [size](TransferItem &item) {
        item.state = TransferState::Kind::Completed;
        item.progress = 1;
        item.transferredBytes = size;
    });
    // The folder is reloaded only when the person is still viewing the upload's folder. The slot
    // is released after the reload, so the next item waits for it.
    if (m_currentPath == payload.directory) {
        co_await load(m_currentPath);
        if (!self)
            co_return;
    }
    releaseTransferSlot(slot);
    setTransferCancellationRequested(false);
}

// A name that does not exist yet is written as CreateNew at the plain path. An existing entry
// leads to askWhereToWrite, which carries the text shown if that entry is a folder.
QCoro::Task<std::optional<SFTPBrowserModel::WriteTarget>>
SFTPBrowserModel::resolveUploadTarget(QString filename, QByteArray directory,
                                      std::shared_ptr<SFTPConnection> connection)
{
    const QPointer<SFTPBrowserModel> self(this);
    const QByteArray name = filename.toUtf8();
    const QByteArray path = SFTPPath::child(directory, name);
    const std::optional<SFTPEntry> existing = co_await awaitedFuture(connection->stat(path));
    if (!existing)
        co_return WriteTarget{path, SFTPWriteMode::CreateNew};
    QString folderRefusal = u"A folder named "_s + VisibleText::quoted(filename)
        + u" already exists. Choose Keep Both to upload a renamed copy."_s;
    co_return co_await askWhereToWrite(SFTPConflictKind::Upload, std::move(filename), *existing, connection,
                                       std::move(folderRefusal));
}

// Only symlinks are checked. A link to a folder throws with a message for the person, while a link
// whose target cannot be found passes, and the download reports that itself.
QCoro::Task<> SFTPBrowserModel::requireFileBehindLink(SFTPEntry entry, std::shared_ptr<SFTPConnection> connection)
{
    if (!entry.isSymlink)
        co_return;
    const std::optional<SFTPEntry> target = co_await awaitedFuture(connection->stat(entry.pathBytes));
    if (target && target->isDirectory)
        throw std::runtime_error(
            (VisibleText::quoted(entry.name) + u" is a link to a folder. Open the folder to see its files."_s)
                .toStdString());
}

// The temporary URL is stored in the member, so cancelActiveTransfer can delete the partial file.
// The item shows Running before the link check and folder preparation begin.
QCoro::Task<> SFTPBrowserModel::performDownload(QUuid id, SFTPEntry entry,
                                                std::shared_ptr<SFTPConnection> connection)
{
    const QPointer<SFTPBrowserModel> self(this);
    const quint64 slot = takeTransferSlot(SlotHolder::Queue);
    const QUrl url = SFTPDownloadsFolder::temporaryDownloadURL(entry.name);
    m_activeTemporaryDownloadURL = url;
    m_transferQueue->update(id, [&](TransferItem &item) {
        item.state = TransferState::Kind::Running;
        item.localPath = url.toLocalFile();
        item.progress = 0;
        item.transferredBytes = 0;
    });
    setErrorMessage({});
    setTransferCancellationRequested(false);

    std::exception_ptr failure;
    try {
        co_await requireFileBehindLink(entry, connection);
        SFTPDownloadsFolder::prepare();
    } catch (...) {
        failure = caught();
    }
    if (!self)
        co_return;
    // A cancel request made during the link check turns into SFTPCancelled, so the path below
    // treats it as a cancel and deletes the partial file.
    if (!failure && !m_transferCancellationRequested) {
        const auto throttle = std::make_shared<SFTPProgressThrottle>([self, id](double fraction, quint64 received) {
            if (self)
                self->updateDownloadProgress(id, fraction, received);
        });
        const TransferFuture downloading = connection->downloadFile(
            entry.pathBytes, url, entry.size,
            [throttle](double fraction, quint64 received) { throttle->report(fraction, received); });
        // Registering the future lets cancelActiveTransfer cancel it directly.
        setCurrentTransfer(slot, downloading);
        try {
            co_await awaitedFuture(downloading);
        } catch (...) {
            failure = caught();
        }
        throttle->flush();
        if (!self)
            co_return;
    } else if (!failure) {
        failure = std::make_exception_ptr(SFTPCancelled());
    }

    // The URL is cleared only when this slot is still the latest one, because a later taker may
    // already have stored its own.
    if (slot == m_slotSerial)
        m_activeTemporaryDownloadURL.reset();
    // Only a cancelled download deletes the local file. A failed one leaves it where it is.
    if (failure) {
        const bool cancelled = isCancellation(failure);
        if (cancelled)
            deleteLocalFile(url);
        finishItem(id, cancelled ? TransferState(TransferState::Kind::Cancelled)
                                 : TransferState::failed(SFTPFailureMessage::text(
                                     failure, u"Couldn't download "_s + VisibleText::quoted(entry.name) + u"."_s)));
    } else {
        // A file longer than announced keeps showing what was received.
        const quint64 received = quint64(std::max<qint64>(QFileInfo(url.toLocalFile()).size(), 0));
        // Example: announced 100 bytes and received 150 gives a size of 150. With no announced
        // size, the bytes received are used.
        const quint64 size = std::max(entry.size.value_or(0), received);
        m_payloads.erase(id);
        m_transferQueue->update(id, [&](TransferItem &item) { item.markDownloadCompleted(size, url); });
    }
    releaseTransferSlot(slot);
    setTransferCancellationRequested(false);
}
