#pragma once

#include "records/Host.h"
#include "sftp/SFTPConflictDecision.h"
#include "sftp/SFTPConflictPrompt.h"
#include "sftp/SFTPOpenedVersion.h"
#include "sftp/SFTPTransferQueueModel.h"
#include "ssh/HostKeyTrustDecision.h"
#include "ssh/SFTPEntry.h"
#include "ssh/SFTPListing.h"
#include "ssh/SFTPSessionChange.h"
#include "ssh/SFTPWriteMode.h"
#include "ssh/SSHHostKeyPromptRequest.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QCoroTask>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <variant>

class SFTPConnection;
template<typename T>
class QPromise;

// The state behind one SFTP file browser: the connection to the browsed
// host (with its first-contact host-key question), the shown folder and its
// listing, the transfer queue that runs one upload or download at a time,
// name-conflict questions, opening and saving small text files, and the
// folder, rename and delete operations.
//
// Main thread only. Remote work goes through one SFTPConnection (an actor
// with its own thread) and is awaited in coroutines that check, after each
// await, that the model still exists. Questions put to the person suspend
// that work on a promise that is answered exactly once: by the screen, by a
// newer question (reject, cancel), or by disconnect().
//
// One transfer slot is shared by the queue and the text editor: a queued
// item holds it from the moment the processor picks it (its target check
// included), the editor's open or save while it moves data. Whoever holds
// the slot keeps the other out: the editor gets its refusal text, and the
// processor waits for the editor.
//
// Remote paths are the server's bytes (SFTPEntry::pathBytes); what a person
// types is sent as UTF-8. Display texts are only for showing.
class SFTPBrowserModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The SFTP browser screen makes its model for a host.")

    /// The shown folder, for display.
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY currentPathChanged)
    /// A connect or a listing is under way.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// From a successful connect until a failed connect or a disconnect.
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    /// While connected: why the connection was lost (the server closed it,
    /// or said why it hung up, the socket failed), from the moment it is
    /// noticed, also while nothing is asked of the server, until a session
    /// opens again (reconnect(), or any request, which connects on
    /// demand); empty while the connection stands. The queue tries once
    /// to connect again before its next transfer; when that fails, its
    /// transfers wait for a reconnect.
    Q_PROPERTY(QString connectionLostMessage READ connectionLostMessage NOTIFY connectionLostChanged)
    /// reconnect() is under way.
    Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY connectionLostChanged)
    /// The one error text the screen shows; empty when there is none. The
    /// screen clears it (Dismiss) and writes its own messages here.
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    /// The path bar's crumbs for the shown folder: each a map with its
    /// `title`; the screen opens one by its position.
    Q_PROPERTY(QVariantList breadcrumbs READ breadcrumbsValue NOTIFY currentPathChanged)
    /// The status text of a running folder, rename or delete; empty otherwise.
    Q_PROPERTY(QString operationMessage READ operationMessage NOTIFY operationMessageChanged)
    /// Fraction of a text save in progress; undefined otherwise.
    Q_PROPERTY(QVariant uploadProgress READ uploadProgressValue NOTIFY uploadProgressChanged)
    /// Fraction of opening a file for editing; undefined otherwise.
    Q_PROPERTY(QVariant downloadProgress READ downloadProgressValue NOTIFY downloadProgressChanged)
    /// The person asked to cancel the transfer in progress.
    Q_PROPERTY(bool transferCancellationRequested READ transferCancellationRequested NOTIFY
                   transferCancellationRequestedChanged)
    /// A listing, a file operation or a name-conflict question is under way;
    /// file operations and rows are disabled meanwhile.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    /// The name-conflict question waiting for an answer.
    Q_PROPERTY(bool hasPendingConflict READ hasPendingConflict NOTIFY pendingConflictChanged)
    /// The first-contact host-key question waiting for an answer.
    Q_PROPERTY(bool hasPendingHostKeyPrompt READ hasPendingHostKeyPrompt NOTIFY pendingHostKeyPromptChanged)
    Q_PROPERTY(SFTPTransferQueueModel *transferQueue READ transferQueue CONSTANT)

public:
    // A transfer's data-moving step: the connection's future, cancelled to
    // stop it.
    using TransferFuture = QFuture<void>;

    SFTPBrowserModel(Host host, std::optional<Host> jumpHost, QObject *parent = nullptr);
    // Answers the open questions and cuts the connection off: its thread
    // has ended when this returns, whatever the server does, even while a
    // disconnect() still waits for the server.
    ~SFTPBrowserModel() override;

    const Host &host() const { return m_host; }
    const std::optional<Host> &jumpHost() const { return m_jumpHost; }
    QString currentPath() const { return QString::fromUtf8(m_currentPath); }
    const QByteArray &currentPathBytes() const { return m_currentPath; }
    const SFTPListing &entries() const { return m_entries; }
    bool isLoading() const { return m_isLoading; }
    bool isConnected() const { return m_isConnected; }
    QString connectionLostMessage() const { return m_connectionLostMessage; }
    bool isReconnecting() const { return m_isReconnecting; }
    QString errorMessage() const { return m_errorMessage; }
    QString operationMessage() const { return m_operationMessage; }
    std::optional<double> uploadProgress() const { return m_uploadProgress; }
    std::optional<double> downloadProgress() const { return m_downloadProgress; }
    bool transferCancellationRequested() const { return m_transferCancellationRequested; }
    bool isBusy() const;
    const std::optional<SFTPConflictPrompt> &pendingConflict() const { return m_pendingConflict; }
    bool hasPendingConflict() const { return m_pendingConflict.has_value(); }
    std::optional<SSHHostKeyPromptRequest> pendingHostKeyPrompt() const;
    bool hasPendingHostKeyPrompt() const { return m_trustQuestion != nullptr; }
    SFTPTransferQueueModel *transferQueue() const { return m_transferQueue; }
    // Whether a data-moving step runs (a queued transfer's, or the editor's).
    bool hasCurrentTransfer() const { return m_currentTransfer.has_value(); }

    void setErrorMessage(const QString &message);

    // Connecting and listing.

    // Connects, then lists the initial folder, or the home folder when none
    // is given.
    QCoro::Task<> connect(QByteArray initialPath = {});
    // Lists the folder and makes it the shown one; a listing started later
    // replaces one still running. A folder that holds more than a listing
    // keeps shows what came first, with errorMessage saying so.
    QCoro::Task<> load(QByteArray path);
    // Gives up on the listing under way: the shown folder stays as it was,
    // with no message.
    Q_INVOKABLE void cancelLoading();
    // After a lost connection: connects again and lists the shown folder;
    // the queue goes on. A failure says why in connectionLostMessage.
    QCoro::Task<> reconnect();
    // Stops all transfer work, answers every open question, empties the
    // queue, closes the connection and deletes the downloaded files.
    QCoro::Task<> disconnect();
    // The connection's question; a question still open is rejected.
    QFuture<HostKeyTrustDecision> requestTrust(const SSHHostKeyPromptContext &context, const QString &fingerprint);
    // Answers the open question; with none only clears the prompt.
    void resolveHostKeyPrompt(HostKeyTrustDecision decision);
    enum class LinkTarget {
        Folder,
        File,
        // Nothing stands where the link leads.
        Missing,
        // The question failed; errorMessage says why.
        Failed,
    };
    // What a link leads to.
    QCoro::Task<LinkTarget> linkTarget(SFTPEntry link);

    // Name conflicts.

    // Publishes the question and waits for the answer; a question still
    // open is answered cancel first.
    QCoro::Task<SFTPConflictDecision> requestConflict(SFTPConflictPrompt prompt);
    // Answers the open question; an answer with none open does nothing.
    void resolveConflict(SFTPConflictDecision decision);
    // The first free "name N" path in the folder, N from 2 to 999. Throws
    // the connection's error or SFTPBrowserConflictError.
    QCoro::Task<QByteArray> keepBothPath(QByteArray name, QByteArray folder,
                                         std::shared_ptr<SFTPConnection> connection);

    // The transfer queue.

    // Queues bytes held in memory (a capture) under the sanitised name.
    Q_INVOKABLE bool enqueueUpload(const QByteArray &data, const QString &filename);
    // Queues a local file; it is read piece by piece when its turn comes.
    // It is stored under `filename` when given, else under its own name.
    Q_INVOKABLE bool enqueueUploadFile(const QString &localPath, const QString &filename = {});
    bool enqueueDownload(const SFTPEntry &entry);
    void startQueueProcessorIfNeeded();
    Q_INVOKABLE void cancelTransfer(const QUuid &id);
    Q_INVOKABLE void cancelActiveTransfer();
    Q_INVOKABLE void removeTransfer(const QUuid &id);
    Q_INVOKABLE void clearFinishedTransfers();
    void updateTransferProgress(const QUuid &id, double fraction);
    // A download's progress, with the bytes received so far.
    void updateDownloadProgress(const QUuid &id, double fraction, quint64 received);
    std::optional<TransferItem> activeTransfer() const;
    bool isQueueProcessorRunning() const { return m_processorRunning; }

    // Whether an error from a transfer is the person's cancel.
    bool isCancellation(const std::exception_ptr &error) const;

    // Text editing.

    // The file's bytes, at most 1,000,000 of them; nothing when there is no
    // connection, the slot is held, or the read fails (errorMessage says
    // why).
    QCoro::Task<std::optional<QByteArray>> openForEditing(SFTPEntry entry);
    // Writes the text as UTF-8; true once written. A file that is no longer
    // the one opened (its time moved, or its bytes differ) is replaced only
    // after the person is asked.
    QCoro::Task<bool> saveTextEdits(QString text, QByteArray path, SFTPOpenedVersion opened);
    // Shows why the editor's open or save failed; `failed` names what
    // failed.
    void reportTransferError(const std::exception_ptr &error, const QString &failed);

    // File operations; dropped while busy or for unusable names (a name with
    // a line break or control character is refused, saying so).
    QCoro::Task<> createFolder(QString name);
    QCoro::Task<> rename(SFTPEntry entry, QString newName);
    QCoro::Task<> deleteEntry(SFTPEntry entry);

Q_SIGNALS:
    void currentPathChanged();
    void activeTransferChanged();
    void entriesChanged();
    void isLoadingChanged();
    void isConnectedChanged();
    void connectionLostChanged();
    void errorMessageChanged();
    void operationMessageChanged();
    void uploadProgressChanged();
    void downloadProgressChanged();
    void transferCancellationRequestedChanged();
    void isBusyChanged();
    void pendingConflictChanged();
    void pendingHostKeyPromptChanged();
    // The transfer slot became free.
    void transferSlotReleased();

private:
    struct TrustQuestion;
    struct UploadPayload
    {
        // Captured bytes, or a local file's path.
        std::variant<QByteArray, QString> source;
        QString filename;
        QByteArray directory;
    };
    using Payload = std::variant<UploadPayload, SFTPEntry>;
    // Where an upload or a text save writes, and what it does about what
    // stands there.
    struct WriteTarget
    {
        QByteArray path;
        SFTPWriteMode mode = SFTPWriteMode::Replace;
    };
    // Starts the data-moving step of an upload or a text save.
    using WriteStart = std::function<TransferFuture(const WriteTarget &target)>;
    enum class SlotHolder {
        None,
        Queue,
        Editor,
    };

    std::shared_ptr<SFTPConnection> makeConnection();
    // The connection's news of its session.
    void sessionChanged(const SFTPSessionChange &change);
    void setConnectionLostMessage(const QString &message);
    // A session is open again: the loss no longer holds, and the queued
    // transfers that waited for it go on.
    void connectionRestored();
    // Connects again unless a session is open; false when that failed (the
    // loss message then says why), when one is under way already, or when
    // there is nothing to connect.
    QCoro::Task<bool> reconnectSession();
    // Removes what earlier sessions left on the server, then lists the shown
    // folder again when it held one of them.
    QCoro::Task<> removeLeftovers(std::shared_ptr<SFTPConnection> connection);
    // `givenName` is the caller's name (bytes) or the local file's path.
    bool enqueueUploadPayload(std::variant<QByteArray, QString> source, const QString &givenName, quint64 size);
    void setCurrentPath(const QByteArray &path);
    void setLoading(bool loading);
    void setConnected(bool connected);
    QVariantList breadcrumbsValue() const;
    void setOperationMessage(const QString &message);
    void setUploadProgress(std::optional<double> progress);
    void setDownloadProgress(std::optional<double> progress);
    void setTransferCancellationRequested(bool requested);
    void setPendingConflict(std::optional<SFTPConflictPrompt> prompt);
    QVariant uploadProgressValue() const;
    QVariant downloadProgressValue() const;
    // Stores a published field and announces it, and isBusy when that
    // flipped.
    template<typename T>
    void assign(T &field, T value, void (SFTPBrowserModel::*changed)());

    // The slot: taken and given back with a serial, so that a holder that
    // was cancelled never frees a newer holder's slot.
    quint64 takeTransferSlot(SlotHolder holder);
    void releaseTransferSlot(quint64 serial);
    void setCurrentTransfer(quint64 serial, std::optional<TransferFuture> future);
    // Runs the write as the slot's transfer. When the target's folder
    // refuses a safe replace, asks whether to overwrite in place, and writes
    // again that way once the person agrees; an overwrite that fails or is
    // cancelled partway lists the shown folder again, since the file
    // changed. Throws what the write throws, or SFTPCancelled when the
    // person declines.
    QCoro::Task<> write(quint64 slot, WriteTarget target, WriteStart start);

    QCoro::Task<> processQueue(quint64 generation);
    void queueProcessorDidFinish(quint64 generation);
    void setActiveQueuedTransferID(std::optional<QUuid> id);
    QCoro::Task<> performUpload(QUuid id, UploadPayload payload, std::shared_ptr<SFTPConnection> connection);
    QCoro::Task<> performDownload(QUuid id, SFTPEntry entry, std::shared_ptr<SFTPConnection> connection);
    QCoro::Task<std::optional<WriteTarget>> resolveUploadTarget(QString filename, QByteArray directory,
                                                                 std::shared_ptr<SFTPConnection> connection);
    QCoro::Task<std::optional<WriteTarget>> resolveTextSaveTarget(QByteArray path, SFTPOpenedVersion opened,
                                                                     std::shared_ptr<SFTPConnection> connection);
    // Whether the regular file at the path is not the one opened: read again
    // (the editor's files are small) when its size and time still match.
    QCoro::Task<bool> changedSinceOpened(QByteArray path, SFTPEntry existing, SFTPOpenedVersion opened,
                                         std::shared_ptr<SFTPConnection> connection);
    // Asks what to do about `existing` (stat'ed at its path) and maps the
    // answer to where to write; Replace against a folder shows
    // `folderRefusal` and writes nothing.
    QCoro::Task<std::optional<WriteTarget>> askWhereToWrite(SFTPConflictKind kind, QString filename,
                                                            SFTPEntry existing,
                                                            std::shared_ptr<SFTPConnection> connection,
                                                            QString folderRefusal);
    // Fails with a clear text when the link leads to a folder.
    QCoro::Task<> requireFileBehindLink(SFTPEntry entry, std::shared_ptr<SFTPConnection> connection);
    void finishItem(const QUuid &id, const TransferState &state);
    static void deleteLocalFile(const QUrl &url);

    // Whether a typed name cannot be sent; one with a control character in
    // it is said in the error message, after `failedText`.
    bool refusesTypedName(const QString &name, const QString &failedText);
    // Shows the status text, runs the request, reloads on success; a
    // failure shows `failedText` (what failed) with its cause.
    QCoro::Task<> runFileOperation(QString statusText, QString failedText,
                                   std::function<QFuture<void>(SFTPConnection &)> request);

    const Host m_host;
    const std::optional<Host> m_jumpHost;
    QByteArray m_currentPath = "/";
    SFTPListing m_entries;
    bool m_isLoading = false;
    bool m_isConnected = false;
    QString m_connectionLostMessage;
    bool m_isReconnecting = false;
    QString m_errorMessage;
    QString m_operationMessage;
    std::optional<double> m_uploadProgress;
    std::optional<double> m_downloadProgress;
    bool m_transferCancellationRequested = false;
    std::optional<SFTPConflictPrompt> m_pendingConflict;
    std::shared_ptr<QPromise<SFTPConflictDecision>> m_conflictReply;
    std::unique_ptr<TrustQuestion> m_trustQuestion;
    SFTPTransferQueueModel *m_transferQueue;
    std::shared_ptr<SFTPConnection> m_connection;

    quint64 m_loadGeneration = 0;
    // The listing under way, cancelled when it is given up.
    QFuture<SFTPListing> m_listing;
    SlotHolder m_slotHolder = SlotHolder::None;
    quint64 m_slotSerial = 0;
    std::optional<TransferFuture> m_currentTransfer;
    std::optional<QUrl> m_activeTemporaryDownloadURL;
    bool m_processorRunning = false;
    quint64 m_processorGeneration = 0;
    std::optional<QUuid> m_activeQueuedTransferID;
    std::map<QUuid, Payload> m_payloads;
};
