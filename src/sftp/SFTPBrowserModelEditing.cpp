// Opening and saving remote text files in SFTPBrowserModel.

#include "sftp/SFTPBrowserModel.h"

#include "common/VisibleText.h"
#include "ssh/AwaitedFuture.h"
#include "sftp/SFTPConflictRules.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPFailureMessage.h"
#include "ssh/SFTPFileTooLarge.h"
#include "ssh/SFTPPath.h"

#include <QPointer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Larger files are not edited in the app; one byte more is read to tell.
constexpr quint64 editableFileMaximum = 1'000'000;

// Shown by openForEditing when the slot is held, whether by a queued transfer or by another editor
// step.
const QString openRefusal = u"A transfer is already running. Queue downloads from the file menu, or wait for the "
                            u"current transfer before editing."_s;
const QString saveRefusal = u"A transfer is already running. Wait for the current transfer to finish before saving "
                            u"text edits."_s;
// Used both when the listing's size already exceeds editableFileMaximum and when a read throws
// SFTPFileTooLarge.
const QString tooLargeText = u"File is too large to edit in-app (over 1 MB). Download it instead."_s;

} // namespace

// A cancellation shows nothing. A file that is too large gets the fixed size text. Any other error
// gets SFTPFailureMessage's text, which includes `failed`.
void SFTPBrowserModel::reportTransferError(const std::exception_ptr &error, const QString &failed)
{
    if (isCancellation(error))
        return;
    try {
        std::rethrow_exception(error);
    } catch (const SFTPFileTooLarge &) {
        setErrorMessage(tooLargeText);
    } catch (...) {
        setErrorMessage(SFTPFailureMessage::text(error, failed));
    }
}

QCoro::Task<std::optional<QByteArray>> SFTPBrowserModel::openForEditing(SFTPEntry entry)
{
    const std::shared_ptr<SFTPConnection> connection = m_connection;
    if (!connection)
        co_return std::nullopt;
    // A size the listing gave decides before anything is read.
    if (entry.size && *entry.size > editableFileMaximum) {
        setErrorMessage(tooLargeText);
        co_return std::nullopt;
    }
    // Checked before taking the slot, so an open never runs beside a queued transfer or a save.
    if (m_slotHolder != SlotHolder::None) {
        setErrorMessage(openRefusal);
        co_return std::nullopt;
    }
    // After each await the model may be gone; self is checked so that no member is touched then.
    const QPointer<SFTPBrowserModel> self(this);
    // The slot is taken before the link check, so the queue processor waits for the whole open,
    // check included.
    const quint64 slot = takeTransferSlot(SlotHolder::Editor);
    setErrorMessage({});
    setTransferCancellationRequested(false);
    setDownloadProgress(0);

    std::optional<QByteArray> bytes;
    try {
        co_await requireFileBehindLink(entry, connection);
        if (!self)
            co_return std::nullopt;
        auto progress = [self](double fraction) {
            if (self)
                self->setDownloadProgress(fraction);
        };
        // The listing's size is passed along with the byte limit.
        const QFuture<QByteArray> reading =
            connection->readFile(entry.pathBytes, editableFileMaximum, entry.size, progress);
        // Registering the read as the current transfer lets a cancel stop it.
        setCurrentTransfer(slot, TransferFuture(reading));
        bytes = co_await awaitedFuture(reading);
    } catch (...) {
        if (self)
            reportTransferError(std::current_exception(), u"Couldn't open "_s + VisibleText::quoted(entry.name) + u"."_s);
    }
    // With the model gone, its slot and progress fields no longer exist, so nothing is released.
    if (!self)
        co_return std::nullopt;
    // Reached on success and on failure alike, so a failed read never leaves the slot held.
    releaseTransferSlot(slot);
    setTransferCancellationRequested(false);
    setDownloadProgress(std::nullopt);
    co_return bytes;
}

// The target is resolved before the slot is taken, because it may ask the person a question.
QCoro::Task<bool> SFTPBrowserModel::saveTextEdits(QString text, QByteArray path, SFTPOpenedVersion opened)
{
    const std::shared_ptr<SFTPConnection> connection = m_connection;
    if (!connection)
        co_return false;
    if (m_slotHolder != SlotHolder::None) {
        setErrorMessage(saveRefusal);
        co_return false;
    }
    const QPointer<SFTPBrowserModel> self(this);
    // The message names only the file, taken from the last path component.
    const QString failed = u"Couldn't save "_s + VisibleText::quoted(QString::fromUtf8(SFTPPath::lastComponent(path)))
        + u"."_s;
    std::optional<WriteTarget> target;
    try {
        target = co_await resolveTextSaveTarget(path, std::move(opened), connection);
    } catch (...) {
        if (self)
            reportTransferError(std::current_exception(), failed);
        co_return false;
    }
    if (!self || !target)
        co_return false;
    // The question came before the slot: a queued transfer may have taken
    // it meanwhile.
    if (m_slotHolder != SlotHolder::None) {
        setErrorMessage(saveRefusal);
        co_return false;
    }
    const quint64 slot = takeTransferSlot(SlotHolder::Editor);
    setErrorMessage({});
    setTransferCancellationRequested(false);
    setUploadProgress(0);
    auto progress = [self](double fraction) {
        if (self)
            self->setUploadProgress(fraction);
    };
    const QByteArray bytes = text.toUtf8();
    // The lambda captures by reference: bytes, connection and progress live in this coroutine
    // frame, which outlives the awaited write. write may call start a second time for an in-place
    // overwrite.
    const WriteStart start = [&](const WriteTarget &to) {
        return connection->writeFile(bytes, to.path, to.mode, progress);
    };
    bool written = false;
    try {
        co_await write(slot, *target, start);
        written = true;
    } catch (...) {
        if (self)
            reportTransferError(std::current_exception(), failed);
    }
    if (!self)
        co_return written;
    if (written) {
        // The slot is still held while the folder reloads, so a queued transfer starts only after
        // the saved file is listed.
        co_await load(m_currentPath);
        if (!self)
            co_return true;
    }
    releaseTransferSlot(slot);
    setTransferCancellationRequested(false);
    setUploadProgress(std::nullopt);
    co_return written;
}

QCoro::Task<std::optional<SFTPBrowserModel::WriteTarget>>
SFTPBrowserModel::resolveTextSaveTarget(QByteArray path, SFTPOpenedVersion opened,
                                        std::shared_ptr<SFTPConnection> connection)
{
    const QPointer<SFTPBrowserModel> self(this);
    // A missing file is written as new, so a file created there meanwhile is not overwritten.
    const std::optional<SFTPEntry> existing = co_await awaitedFuture(connection->stat(path));
    if (!existing)
        co_return WriteTarget{path, SFTPWriteMode::CreateNew};
    // A folder counts as changed without any reading. Otherwise a time or size mismatch, or
    // differing bytes, sends the save to the conflict question.
    const bool changed = existing->isDirectory || co_await changedSinceOpened(path, *existing, opened, connection);
    if (!self)
        co_return std::nullopt;
    if (!changed)
        co_return WriteTarget{path, SFTPWriteMode::Replace};
    // Shown if the person picks Replace while a folder stands at the path; nothing is then
    // written.
    QString folderRefusal = u"A folder now exists at "_s + VisibleText::quoted(QString::fromUtf8(path))
        + u". Choose Save a Copy to preserve your edits."_s;
    QString name = QString::fromUtf8(SFTPPath::lastComponent(path));
    co_return co_await askWhereToWrite(SFTPConflictKind::TextSave, std::move(name), *existing, connection,
                                       std::move(folderRefusal));
}

QCoro::Task<bool> SFTPBrowserModel::changedSinceOpened(QByteArray path, SFTPEntry existing, SFTPOpenedVersion opened,
                                                       std::shared_ptr<SFTPConnection> connection)
{
    // This cheap check comes first. For example, opened size 500 against current size 512 returns
    // true without reading.
    if (SFTPConflictRules::remoteFileChanged(existing.modificationDate, opened.modificationDate)
        || (existing.size && *existing.size != quint64(opened.size)))
        co_return true;
    try {
        // Only reached when time and size agree or the size is unknown; the file is read under the
        // same limit as opening.
        const QByteArray bytes =
            co_await awaitedFuture(connection->readFile(path, editableFileMaximum, existing.size));
        co_return opened.differsFrom(bytes);
    } catch (const SFTPFileTooLarge &) {
        // A file now over the limit cannot be the one opened, so it counts as changed; other read
        // errors propagate to the caller.
        co_return true;
    }
}
