/*
 * A QML-facing screen object for one SFTP browser session. It creates an SFTPBrowserModel once
 * from the host and jump host set on it, and merges the model's and transfer queue's signals into
 * a few change signals, so alert, banner and editor properties are recomputed on each change. Row
 * actions first turn a row number into an entry with entryToActOn, which refuses names the server
 * would read as another path, and then call into the model. The object also holds the rename and
 * delete targets, the open text editor's file with its save state, and the export messages of the
 * transfer sheet. When the screen is destroyed, the model is handed to retire, which disconnects
 * it before deleting it.
 */
#include "sftp/SFTPBrowserScreenModel.h"

#include "common/StringExtensions.h"
#include "common/VisibleText.h"
#include "platform/NonBlockingOpen.h"
#include "ssh/AwaitedFuture.h"
#include "sftp/SFTPBreadcrumb.h"
#include "sftp/SFTPConflictAlert.h"
#include "sftp/SFTPDownloadDocument.h"
#include "sftp/SFTPEditableText.h"
#include "sftp/SFTPHostKeyPromptMessage.h"
#include "sftp/SFTPTransferQueueText.h"
#include "sftp/SFTPConflictRules.h"
#include "ssh/SFTPLocalFileName.h"
#include "ssh/SFTPPath.h"
#include "ssh/SSHConnectionError.h"
#include "media/PhotoLibraryItem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QStandardPaths>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Disconnects a model whose screen is gone and deletes it once that is done.
// The application owns it meanwhile: a screen that goes as the app ends
// (its event loop over, so the disconnect never completes) leaves the model
// to the application's own end, which deletes it, cutting its connection
// off and joining its thread before the process exits.
QCoro::Task<> retire(QPointer<SFTPBrowserModel> model)
{
    // The model is re-parented before the await, so it outlives the screen. The QPointer is
    // checked afterwards because the application may delete the model first.
    model->setParent(QCoreApplication::instance());
    co_await model->disconnect();
    if (model)
        model->deleteLater();
}

std::optional<Host> hostFrom(const QVariant &value)
{
    // A null variant or one that does not hold a Host gives no host.
    return value.canConvert<Host>() && !value.isNull() ? std::optional(value.value<Host>()) : std::nullopt;
}

} // namespace

SFTPBrowserScreenModel::SFTPBrowserScreenModel(QObject *parent)
    : QObject(parent)
    , m_files(new SFTPFileListModel(this))
{
}

SFTPBrowserScreenModel::~SFTPBrowserScreenModel()
{
    // retire is not awaited. The disconnect finishes after this destructor has returned.
    if (m_model)
        retire(m_model);
}

QVariant SFTPBrowserScreenModel::hostValue() const
{
    return m_host ? QVariant::fromValue(*m_host) : QVariant();
}

// Once the model exists, a new host is ignored. Before that, modelChanged lets QML read the host
// again.
void SFTPBrowserScreenModel::setHost(const QVariant &host)
{
    // The model is made from the first host and keeps it.
    if (m_model)
        return;
    m_host = hostFrom(host);
    Q_EMIT modelChanged();
}

QVariant SFTPBrowserScreenModel::jumpHostValue() const
{
    return m_jumpHost ? QVariant::fromValue(*m_jumpHost) : QVariant();
}

void SFTPBrowserScreenModel::setJumpHost(const QVariant &jumpHost)
{
    if (m_model)
        return;
    m_jumpHost = hostFrom(jumpHost);
    Q_EMIT modelChanged();
}

// Returns null until a host is set, and creates the model only once. CppOwnership keeps the QML
// engine from deleting the parentless model when it is handed to QML.
SFTPBrowserModel *SFTPBrowserScreenModel::ensureModel()
{
    if (m_model || !m_host)
        return m_model;
    // Not a child: it outlives this screen until it has disconnected.
    m_model = new SFTPBrowserModel(*m_host, m_jumpHost);
    QQmlEngine::setObjectOwnership(m_model, QQmlEngine::CppOwnership);
    SFTPBrowserModel *model = m_model;
    // The file list copies the model's entries on every change. Both connections end when either
    // object is destroyed.
    connect(model, &SFTPBrowserModel::entriesChanged, this, [this, model] { m_files->setEntries(model->entries()); });
    connect(model, &SFTPBrowserModel::pendingConflictChanged, this, &SFTPBrowserScreenModel::questionsChanged);
    connect(model, &SFTPBrowserModel::pendingHostKeyPromptChanged, this,
            &SFTPBrowserScreenModel::questionsChanged);
    connect(model, &SFTPBrowserModel::transferCancellationRequestedChanged, this,
            &SFTPBrowserScreenModel::queueChanged);
    SFTPTransferQueueModel *queue = model->transferQueue();
    // Inserted, removed and changed rows, resets, a new active id and a cancel request all emit
    // queueChanged, so every banner property is read again.
    for (auto signal : {&SFTPTransferQueueModel::rowsInserted, &SFTPTransferQueueModel::rowsRemoved})
        connect(queue, signal, this, &SFTPBrowserScreenModel::queueChanged);
    connect(queue, &SFTPTransferQueueModel::dataChanged, this, &SFTPBrowserScreenModel::queueChanged);
    connect(model, &SFTPBrowserModel::activeTransferChanged, this, &SFTPBrowserScreenModel::queueChanged);
    connect(queue, &SFTPTransferQueueModel::modelReset, this, &SFTPBrowserScreenModel::queueChanged);
    Q_EMIT modelChanged();
    return m_model;
}

// MARK: Alert texts

QString SFTPBrowserScreenModel::hostKeyPromptMessage() const
{
    if (!m_model || !m_host)
        return {};
    // Empty until both a model and a host exist.
    return sftpHostKeyPromptMessage(m_model->pendingHostKeyPrompt(), *m_host, m_jumpHost);
}

QString SFTPBrowserScreenModel::hostKeyFingerprint() const
{
    const auto prompt = m_model ? m_model->pendingHostKeyPrompt() : std::nullopt;
    return prompt ? prompt->fingerprint : QString();
}

SFTPConflictAlert SFTPBrowserScreenModel::conflictAlert() const
{
    // With no model, the alert is built as if no conflict were pending.
    return SFTPConflictAlert::forPrompt(m_model ? m_model->pendingConflict() : std::nullopt);
}

QString SFTPBrowserScreenModel::conflictTitle() const
{
    return conflictAlert().title;
}

QString SFTPBrowserScreenModel::conflictMessage() const
{
    return m_model && m_model->pendingConflict() ? m_model->pendingConflict()->message() : QString();
}

QString SFTPBrowserScreenModel::conflictReplaceTitle() const
{
    return conflictAlert().replaceTitle;
}

QString SFTPBrowserScreenModel::conflictKeepBothTitle() const
{
    return conflictAlert().keepBothTitle;
}

// MARK: Queue banner

int SFTPBrowserScreenModel::transferCount() const
{
    // The count includes finished, failed and cancelled rows.
    return m_model ? m_model->transferQueue()->rowCount() : 0;
}

QString SFTPBrowserScreenModel::queueBannerTitle() const
{
    if (!m_model)
        return {};
    return SFTPTransferQueueText::bannerTitle(m_model->activeTransfer(), m_model->transferQueue()->items());
}

bool SFTPBrowserScreenModel::queueHasOnlyFailures() const
{
    // False while there is no model.
    return m_model && SFTPTransferQueueText::onlyFailures(m_model->activeTransfer(), m_model->transferQueue()->items());
}

QString SFTPBrowserScreenModel::queueBannerSubtitle() const
{
    if (!m_model)
        return {};
    return SFTPTransferQueueText::bannerSubtitle(m_model->activeTransfer(), m_model->transferQueue()->items());
}

QString SFTPBrowserScreenModel::activeTransferState() const
{
    const std::optional<TransferItem> active = m_model ? m_model->activeTransfer() : std::nullopt;
    return active ? active->state.name() : QString();
}

double SFTPBrowserScreenModel::activeTransferProgress() const
{
    const std::optional<TransferItem> active = m_model ? m_model->activeTransfer() : std::nullopt;
    return active ? active->progress : 0;
}

bool SFTPBrowserScreenModel::activeTransferIsPastAnnouncedSize() const
{
    const std::optional<TransferItem> active = m_model ? m_model->activeTransfer() : std::nullopt;
    return active && active->isPastAnnouncedSize();
}

void SFTPBrowserScreenModel::setShowingTransferQueue(bool showing)
{
    // Hiding the sheet clears both export messages, so it opens next time without an old result.
    if (showing == m_showingTransferQueue)
        return;
    m_showingTransferQueue = showing;
    if (!showing) {
        setExportErrorMessage({});
        setExportDoneMessage({});
    }
    Q_EMIT showingTransferQueueChanged();
}

void SFTPBrowserScreenModel::setExportErrorMessage(const QString &message)
{
    if (message == m_exportErrorMessage)
        return;
    m_exportErrorMessage = message;
    Q_EMIT exportErrorMessageChanged();
}

void SFTPBrowserScreenModel::setExportDoneMessage(const QString &message)
{
    if (message == m_exportDoneMessage)
        return;
    m_exportDoneMessage = message;
    Q_EMIT exportDoneMessageChanged();
}

// MARK: Connecting and listing

bool SFTPBrowserScreenModel::isAcceptableName(const QString &name)
{
    // An empty name passes here, so only a non-empty name that the rules reject is refused.
    return name.isEmpty() || SFTPConflictRules::isUsableEntryName(name);
}

void SFTPBrowserScreenModel::start()
{
    // Does nothing while no host is set. retry calls this same path.
    if (SFTPBrowserModel *model = ensureModel())
        model->connect(m_initialPath.toUtf8());
}

void SFTPBrowserScreenModel::retry()
{
    start();
}

void SFTPBrowserScreenModel::reconnect()
{
    if (m_model)
        m_model->reconnect();
}

void SFTPBrowserScreenModel::refresh()
{
    if (m_model)
        m_model->load(m_model->currentPathBytes());
}

void SFTPBrowserScreenModel::openCrumb(int position)
{
    // Ignored while the model is busy. Choosing the crumb of the folder already open does not
    // reload it.
    if (!m_model || m_model->isBusy())
        return;
    const std::optional<QByteArray> folder = SFTPBreadcrumb::path(m_model->currentPathBytes(), position);
    if (!folder || *folder == m_model->currentPathBytes())
        return;
    m_model->load(*folder);
}

// MARK: Rows

std::optional<SFTPEntry> SFTPBrowserScreenModel::entryToActOn(int row)
{
    // Returns the row's entry, or nothing for a row that does not exist or whose name the server
    // would read as another path. The reason is chosen in order: empty, then holds "/", then a
    // zero byte, so "a/b" is reported as holding "/".
    std::optional<SFTPEntry> entry = m_files->entry(row);
    if (!entry || entry->isReachableByPath())
        return entry;
    if (m_model) {
        const QString why = entry->name.isEmpty() ? u"it is empty"_s
            : entry->name.contains(u'/')          ? u"it holds \u201C/\u201D"_s
                                                  : u"it holds a zero byte"_s;
        m_model->setErrorMessage(u"No file can have the name "_s + VisibleText::quoted(entry->name) + u" ("_s + why
                                 + u"), so the server would take it for another path: Ottavel doesn't open, "
                                   u"download, rename or delete it."_s);
    }
    return std::nullopt;
}

// A folder is loaded, a plain file opens in the editor, and a symlink is first resolved by the
// model. After that await, both objects are checked because either may have gone away.
QCoro::Task<> SFTPBrowserScreenModel::openEntry(int row)
{
    const std::optional<SFTPEntry> entry = entryToActOn(row);
    const QPointer<SFTPBrowserModel> model = m_model;
    if (!entry || !model || model->isBusy())
        co_return;
    if (entry->isDirectory) {
        co_await model->load(entry->pathBytes);
        co_return;
    }
    if (!entry->isSymlink) {
        co_await openTextEditor(*entry);
        co_return;
    }
    const QPointer<SFTPBrowserScreenModel> self(this);
    const SFTPBrowserModel::LinkTarget target = co_await model->linkTarget(*entry);
    if (!self || !model)
        co_return;
    switch (target) {
    case SFTPBrowserModel::LinkTarget::File:
        co_await openTextEditor(*entry);
        break;
    case SFTPBrowserModel::LinkTarget::Folder:
    case SFTPBrowserModel::LinkTarget::Missing:
        // Listing a link that leads nowhere brings back the server's own
        // words for it.
        co_await model->load(entry->pathBytes);
        break;
    case SFTPBrowserModel::LinkTarget::Failed:
        break;
    }
}

bool SFTPBrowserScreenModel::queueDownload(int row)
{
    const std::optional<SFTPEntry> entry = entryToActOn(row);
    // The queue sheet opens only when the model accepted the download.
    if (!entry || !m_model || !m_model->enqueueDownload(*entry))
        return false;
    setShowingTransferQueue(true);
    return true;
}

// Text that cannot be decoded shows the decoder's reason as the error. The new id marks this
// editor session, and saveEdits uses it to signal editorSaved only to the same session. The opened
// version records the bytes and modification date that saveTextEdits receives.
QCoro::Task<> SFTPBrowserScreenModel::openTextEditor(SFTPEntry entry)
{
    const QPointer<SFTPBrowserModel> model = m_model;
    if (!model)
        co_return;
    const QPointer<SFTPBrowserScreenModel> self(this);
    const std::optional<QByteArray> bytes = co_await model->openForEditing(entry);
    if (!self || !model || !bytes)
        co_return;
    const auto decoded = SFTPEditableText::decode(*bytes, entry.name);
    if (const auto *refusal = std::get_if<QString>(&decoded)) {
        model->setErrorMessage(*refusal);
        co_return;
    }
    const auto &text = std::get<SFTPEditableText>(decoded);
    setEditorFile(EditableFile{QUuid::createUuid(), entry.pathBytes, entry.name, text.text, text.lineEnding,
                               SFTPOpenedVersion::of(*bytes, entry.modificationDate)});
}

void SFTPBrowserScreenModel::editText(int row)
{
    // Folders are skipped, and the editor opens without waiting for the task.
    if (const std::optional<SFTPEntry> entry = entryToActOn(row); entry && !entry->isDirectory)
        openTextEditor(*entry);
}

void SFTPBrowserScreenModel::beginRename(int row)
{
    m_renameTarget = entryToActOn(row);
    m_renameText = m_renameTarget ? m_renameTarget->name : QString();
    // A one-line field would hide a line break or control character of the
    // server's name, and the model refuses a new name that holds one: the
    // field starts from the name without them, so renaming such a file to
    // a plain name takes one press.
    m_renameText.removeIf(breaksSingleLine);
    Q_EMIT targetsChanged();
}

// The expected new path is built from the old entry's folder and the new name, so that row is
// highlighted once the rename finishes. The target is cleared whether or not a rename was started.
void SFTPBrowserScreenModel::confirmRename()
{
    if (m_renameTarget && m_model)
        actOn(m_model->rename(*m_renameTarget, m_renameText),
              SFTPPath::child(SFTPPath::folder(m_renameTarget->pathBytes), m_renameText.toUtf8()));
    cancelRename();
}

// Waits for the operation, then highlights the row at the path if this screen still exists.
QCoro::Task<> SFTPBrowserScreenModel::actOn(QCoro::Task<> operation, QByteArray path)
{
    const QPointer<SFTPBrowserScreenModel> self(this);
    co_await std::move(operation);
    if (self)
        showActedOn(path);
}

void SFTPBrowserScreenModel::showActedOn(const QByteArray &path)
{
    // A path that is not in the list does nothing.
    if (const int row = m_files->rowOf(path); row >= 0)
        Q_EMIT rowActedOn(row);
}

void SFTPBrowserScreenModel::cancelRename()
{
    if (!m_renameTarget)
        return;
    m_renameTarget.reset();
    Q_EMIT targetsChanged();
}

void SFTPBrowserScreenModel::beginDelete(int row)
{
    m_deleteTarget = entryToActOn(row);
    Q_EMIT targetsChanged();
}

QString SFTPBrowserScreenModel::deleteMessage() const
{
    // Empty while no delete is pending.
    return m_deleteTarget ? u"Delete "_s + VisibleText::quoted(m_deleteTarget->name) + u"? This cannot be undone."_s
                          : QString();
}

void SFTPBrowserScreenModel::confirmDelete()
{
    if (m_deleteTarget && m_model)
        m_model->deleteEntry(*m_deleteTarget);
    cancelDelete();
}

void SFTPBrowserScreenModel::cancelDelete()
{
    if (!m_deleteTarget)
        return;
    m_deleteTarget.reset();
    Q_EMIT targetsChanged();
}

void SFTPBrowserScreenModel::createFolder(const QString &name)
{
    // The path is taken from the folder open at the time of the call, for highlighting the new row
    // afterwards.
    if (m_model)
        actOn(m_model->createFolder(name), SFTPPath::child(m_model->currentPathBytes(), name.toUtf8()));
}

// MARK: Uploads

void SFTPBrowserScreenModel::importPickedFiles(const QList<QUrl> &files)
{
    // Unreadable files are skipped with an error message, and the rest are still queued. A refused
    // enqueue, which happens while disconnected, stops the loop, because every later file would be
    // refused the same way.
    if (!m_model)
        return;
    for (const QUrl &url : files) {
        const QString path = url.toLocalFile();
        if (!readableRegularFileSize(path)) {
            m_model->setErrorMessage(u"Couldn't read "_s + VisibleText::quoted(QFileInfo(path).fileName()) + u"."_s);
            continue;
        }
        if (!m_model->enqueueUploadFile(path))
            return;
    }
}

void SFTPBrowserScreenModel::uploadPhoto(const QUrl &file)
{
    if (!m_model)
        return;
    const QString path = file.toLocalFile();
    const std::optional<qint64> size = readableRegularFileSize(path);
    // An empty photo file is refused along with an unreadable one. The upload name comes from the
    // library item, with "image" as the fallback.
    if (!size || *size == 0) {
        m_model->setErrorMessage(u"Couldn't read the selected photo or video."_s);
        return;
    }
    m_model->enqueueUploadFile(path, PhotoLibraryItem::fromFile(path).fileName(u"image"_s));
}

void SFTPBrowserScreenModel::uploadCapture(const QByteArray &data, const QString &suggestedFilename)
{
    if (m_model)
        m_model->enqueueUpload(data, suggestedFilename);
}

// MARK: Questions

void SFTPBrowserScreenModel::answerConflict(const QString &answer)
{
    if (!m_model)
        return;
    // Any answer other than "replace" or "keepBoth" cancels.
    if (answer == u"replace"_s)
        m_model->resolveConflict(SFTPConflictDecision::Replace);
    else if (answer == u"keepBoth"_s)
        m_model->resolveConflict(SFTPConflictDecision::KeepBoth);
    else
        m_model->resolveConflict(SFTPConflictDecision::Cancel);
}

void SFTPBrowserScreenModel::answerHostKey(bool trust)
{
    // Does nothing when no host key prompt is pending.
    if (m_model && m_model->hasPendingHostKeyPrompt())
        m_model->resolveHostKeyPrompt(trust ? HostKeyTrustDecision::Trust : HostKeyTrustDecision::Reject);
}

// MARK: Editor

void SFTPBrowserScreenModel::setEditorFile(std::optional<EditableFile> file)
{
    m_editorFile = std::move(file);
    // Emits even when the file is unchanged, so the editor view always refreshes.
    Q_EMIT editorChanged();
}

void SFTPBrowserScreenModel::setSaving(bool saving)
{
    if (saving == m_isSaving)
        return;
    m_isSaving = saving;
    Q_EMIT editorChanged();
}

// Only one save runs at a time. The file is copied before the await, so closing or reopening the
// editor during the save doesn't change what is written. The saving flag clears on failure too,
// and editorSaved is emitted only when the same editor session is still open.
QCoro::Task<> SFTPBrowserScreenModel::saveEdits(QString rawText)
{
    const QPointer<SFTPBrowserModel> model = m_model;
    if (m_isSaving || !m_editorFile || !model)
        co_return;
    const EditableFile file = *m_editorFile;
    const QPointer<SFTPBrowserScreenModel> self(this);
    setSaving(true);
    const bool written = co_await model->saveTextEdits(SFTPEditableText::restored(rawText, file.lineEnding),
                                                       file.path, file.opened);
    if (!self)
        co_return;
    setSaving(false);
    if (!written)
        co_return;
    showActedOn(file.path);
    if (m_editorFile && m_editorFile->id == file.id)
        Q_EMIT editorSaved();
}

void SFTPBrowserScreenModel::save(QQuickTextDocument *document)
{
    if (document && document->textDocument())
        saveEdits(document->textDocument()->toRawText());
}

bool SFTPBrowserScreenModel::isEdited(QQuickTextDocument *document) const
{
    // The document is restored with "\n" line endings and compared with the text as it was opened.
    // Any difference counts as an edit.
    return m_editorFile && document && document->textDocument()
        && SFTPEditableText::restored(document->textDocument()->toRawText(), u"\n"_s) != m_editorFile->contents;
}

QString SFTPBrowserScreenModel::unsavedEditsMessage() const
{
    return m_editorFile ? u"The changes to "_s + VisibleText::quoted(m_editorFile->name) + u" haven't been saved."_s
                        : QString();
}

void SFTPBrowserScreenModel::closeEditor()
{
    if (!m_editorFile)
        return;
    // The editor is cleared first, and then a conflict question still pending is answered with
    // Cancel.
    setEditorFile(std::nullopt);
    // The question was put in the editor; it goes with it.
    if (m_model && m_model->hasPendingConflict())
        m_model->resolveConflict(SFTPConflictDecision::Cancel);
}

// MARK: Export

QCoro::Task<> SFTPBrowserScreenModel::exportTransfer(QUuid id, QString targetPath)
{
    const QPointer<SFTPBrowserModel> model = m_model;
    const std::optional<TransferItem> item = model ? model->transferQueue()->item(id) : std::nullopt;
    if (!item || !item->completedFileURL)
        co_return;
    const QPointer<SFTPBrowserScreenModel> self(this);
    setExportErrorMessage({});
    setExportDoneMessage({});
    const SFTPDownloadDocument document{*item->completedFileURL, item->filename};
    std::exception_ptr failure;
    try {
        co_await awaitedFuture(document.exportTo(targetPath));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The item and its download stay, to export again.
        if (self)
            setExportErrorMessage(SSHConnectionError::userFacingMessage(failure));
        co_return;
    }
    // The row goes: the sheet says where its file went.
    if (self) {
        const QFileInfo written(targetPath);
        setExportDoneMessage(u"Exported %1 to %2."_s.arg(VisibleText::quoted(written.fileName()),
                                                          VisibleText::isolated(written.absolutePath())));
    }
    if (model)
        model->removeTransfer(id);
}

void SFTPBrowserScreenModel::exportTo(const QUuid &transferID, const QUrl &target)
{
    exportTransfer(transferID, target.toLocalFile());
}

QString SFTPBrowserScreenModel::exportFileName(const QUuid &transferID) const
{
    const std::optional<TransferItem> item = m_model ? m_model->transferQueue()->item(transferID)
                                                     : std::nullopt;
    // Items without a name fall back to "file". The name is sanitized first and then shortened.
    return SFTPLocalFileName::shortened(
        SFTPLocalFileName::sanitized(item && !item->filename.isEmpty() ? item->filename : u"file"_s));
}

QUrl SFTPBrowserScreenModel::exportFolder()
{
    // The dialog opens the home folder instead when there is no Downloads.
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}
