/*
 * Drives a remote file browser over one SFTPConnection: connecting, listing, file operations,
 * writes, and the host-key and conflict questions a person answers. Coroutines hold a shared_ptr
 * to the connection and a QPointer to the model across each await. They return or throw
 * SFTPCancelled when the model is gone, and compare against m_connection to ignore results from a
 * replaced connection. Questions suspend on a QPromise held by the model, which is finished by an
 * answer, by a newer question, by disconnect or by destruction. Setters go through assign, which
 * also emits isBusyChanged.
 */
#include "sftp/SFTPBrowserModel.h"

#include "common/VisibleText.h"
#include "ssh/AwaitedFuture.h"
#include "sftp/SFTPBreadcrumb.h"
#include "sftp/SFTPBrowserConflictError.h"
#include "sftp/SFTPConflictRules.h"
#include "ssh/SFTPCancelled.h"
#include "ssh/HostKeyQuestionWithdrawal.h"
#include "ssh/MainThreadHostKeyHandler.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPFailureMessage.h"
#include "ssh/SFTPPath.h"
#include "ssh/SFTPSafeReplaceRefused.h"
#include "ssh/SSHConnectionError.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QPromise>

using namespace Qt::StringLiterals;

// The pending host-key request together with the promise the connection's handler awaits. answer
// adds the decision and finishes the promise, which resumes that handler's waiter.
struct SFTPBrowserModel::TrustQuestion
{
    SSHHostKeyPromptRequest request;
    std::shared_ptr<QPromise<HostKeyTrustDecision>> reply;

    void answer(HostKeyTrustDecision decision) const
    {
        reply->addResult(decision);
        reply->finish();
    }
};

namespace {

// A connection given up (the browser closing) has nothing to say.
QString connectMessage(const std::exception_ptr &error)
{
    // Rethrowing is how the stored exception's type is tested. SFTPCancelled gives an empty
    // string, which callers read as nothing to show.
    try {
        std::rethrow_exception(error);
    } catch (const SFTPCancelled &) {
        return {};
    } catch (...) {
    }
    return SSHConnectionError::userFacingMessage(error);
}

QString quotedPath(const QByteArray &path)
{
    return VisibleText::quoted(QString::fromUtf8(path));
}

// Empty for a listing that holds the whole folder.
QString cutListingMessage(const SFTPListing &listing)
{
    // The default locale, so counts and sizes follow the person's number format.
    const QLocale locale;
    // Example: a listing of 1 entry reads "The first entry…", and one of 500 reads "The first 500
    // entries…".
    const QString shown = listing.size() == 1
        ? u" The first entry the server sent is shown."_s
        : u" The first "_s + locale.toString(listing.size()) + u" entries the server sent are shown."_s;
    switch (listing.limitReached()) {
    case SFTPListing::Limit::None:
        break;
    case SFTPListing::Limit::Entries:
        return u"This folder holds more than "_s + locale.toString(SFTPListing::maximumEntries)
            + u" entries, more than the file browser lists."_s + shown;
    case SFTPListing::Limit::NameBytes:
        return u"The names in this folder take more than "_s
            + locale.formattedDataSize(SFTPListing::maximumNameBytes, 0, QLocale::DataSizeIecFormat)
            + u", more than the file browser lists."_s + shown;
    case SFTPListing::Limit::NameLength:
        // The only bound that the first name can pass.
        return u"A name in this folder is longer than "_s
            + locale.formattedDataSize(SFTPListing::maximumNameLength, 0, QLocale::DataSizeIecFormat)
            + u", longer than any file system allows, so the file browser stops listing there."_s
            + (listing.isEmpty() ? QString() : shown);
    }
    return {};
}

} // namespace

SFTPBrowserModel::SFTPBrowserModel(Host host, std::optional<Host> jumpHost, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_jumpHost(std::move(jumpHost))
    , m_transferQueue(new SFTPTransferQueueModel(this))
{
}

SFTPBrowserModel::~SFTPBrowserModel()
{
    // Nobody is left to answer: the suspended work resumes with the
    // negative answers.
    if (m_trustQuestion)
        m_trustQuestion->answer(HostKeyTrustDecision::Reject);
    // Finished directly rather than through resolveConflict, so no pendingConflict signal is
    // emitted from the destructor.
    if (m_conflictReply) {
        m_conflictReply->addResult(SFTPConflictDecision::Cancel);
        m_conflictReply->finish();
    }
    // Work still suspended on the connection holds it too, and may never
    // resume (the app's end runs no more events).
    if (m_connection)
        m_connection->cutOff();
}

bool SFTPBrowserModel::isBusy() const
{
    // Busy while a listing loads, an operation message is set, or a conflict question waits.
    // runFileOperation drops requests while busy.
    return m_isLoading || !m_operationMessage.isEmpty() || m_pendingConflict.has_value();
}

std::optional<SSHHostKeyPromptRequest> SFTPBrowserModel::pendingHostKeyPrompt() const
{
    return m_trustQuestion ? std::optional(m_trustQuestion->request) : std::nullopt;
}

std::shared_ptr<SFTPConnection> SFTPBrowserModel::makeConnection()
{
    const QPointer<SFTPBrowserModel> self(this);
    auto connection = std::make_shared<SFTPConnection>(m_host, m_jumpHost, mainThreadHostKeyHandler(self));
    // News of a connection that was replaced (a disconnect, then a connect)
    // is old news.
    connection->setSessionHandler([self, from = connection.get()](const SFTPSessionChange &change) {
        // from is a raw pointer used only to compare. Capturing the shared_ptr in the connection's
        // own handler would make the connection keep itself alive.
        if (self && self->m_connection.get() == from)
            self->sessionChanged(change);
    });
    return connection;
}

void SFTPBrowserModel::sessionChanged(const SFTPSessionChange &change)
{
    // A first connect says its own outcome.
    if (!m_isConnected)
        return;
    // A loss shows its reason. Any other change clears the message and resumes queued transfers.
    if (change.isLost())
        setConnectionLostMessage(u"Connection lost. "_s + change.loss().errorDescription());
    else
        connectionRestored();
}

void SFTPBrowserModel::connectionRestored()
{
    setConnectionLostMessage({});
    // Transfers queued while the session was down are picked up once it is back.
    if (m_transferQueue->queuedTransferCount() > 0)
        startQueueProcessorIfNeeded();
}

QCoro::Task<> SFTPBrowserModel::reconnect()
{
    // Named: GCC 12 destroys a task awaited within a condition twice.
    const bool reconnected = co_await reconnectSession();
    // Reloads only when reconnectSession reports success on the same connection.
    if (reconnected)
        co_await load(m_currentPath);
}

QCoro::Task<bool> SFTPBrowserModel::reconnectSession()
{
    // Returns false at once before the first successful connect, without a connection, or while
    // another reconnect is running.
    if (!m_connection || !m_isConnected || m_isReconnecting)
        co_return false;
    const std::shared_ptr<SFTPConnection> connection = m_connection;
    const QPointer<SFTPBrowserModel> self(this);
    m_isReconnecting = true;
    Q_EMIT connectionLostChanged();
    std::exception_ptr failure;
    try {
        // Keeps a session that opened meanwhile, and what runs on it.
        co_await awaitedFuture(connection->reconnect());
    } catch (...) {
        failure = std::current_exception();
    }
    // With the model gone, nothing is updated, including m_isReconnecting.
    if (!self)
        co_return false;
    m_isReconnecting = false;
    Q_EMIT connectionLostChanged();
    // A disconnect or a fresh connect during the await replaced m_connection, so this outcome is
    // not reported.
    if (connection != m_connection)
        co_return false;
    if (failure) {
        // A cancelled reconnect gives an empty reason and leaves the current lost message in
        // place.
        if (const QString reason = connectMessage(failure); !reason.isEmpty())
            setConnectionLostMessage(u"Couldn't reconnect. "_s + reason);
        co_return false;
    }
    connectionRestored();
    co_return true;
}

QCoro::Task<> SFTPBrowserModel::connect(QByteArray initialPath)
{
    // Reuses the connection object left by a failed connect; disconnect resets it, so the next
    // connect makes a new one.
    if (!m_connection)
        m_connection = makeConnection();
    const std::shared_ptr<SFTPConnection> connection = m_connection;
    const QPointer<SFTPBrowserModel> self(this);
    setLoading(true);
    setErrorMessage({});
    setConnectionLostMessage({});
    std::exception_ptr failure;
    try {
        co_await awaitedFuture(connection->connect());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setConnected(false);
        setErrorMessage(connectMessage(failure));
        setLoading(false);
        co_return;
    }
    // Set before listing: sessionChanged ignores changes until m_isConnected is true, so losses
    // are reported only from here on.
    setConnected(true);
    QByteArray path = initialPath;
    // An empty initial path means the home folder, as reported by the server.
    if (path.isEmpty()) {
        // A home folder that cannot be found is an error like a failed
        // first listing; "/" is not listed in its place.
        try {
            path = co_await awaitedFuture(connection->homeDirectory());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            setErrorMessage(SFTPFailureMessage::text(failure, u"Couldn't find your home folder on the server."_s));
            setLoading(false);
            co_return;
        }
    }
    // load takes over the loading flag and the error message from here.
    co_await load(path);
}

QCoro::Task<> SFTPBrowserModel::load(QByteArray path)
{
    if (!m_connection)
        co_return;
    const std::shared_ptr<SFTPConnection> connection = m_connection;
    const QPointer<SFTPBrowserModel> self(this);
    // Each load takes a new generation. A newer load or a cancelLoading bumps it, so this result
    // is dropped at the check after the await.
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    setErrorMessage({});
    // Cancels the listing of an earlier load that is still in flight.
    m_listing.cancel();
    m_listing = connection->listDirectory(path);
    SFTPListing listing;
    std::exception_ptr failure;
    try {
        listing = co_await awaitedFuture(m_listing);
    } catch (...) {
        failure = std::current_exception();
    }
    // When superseded, the loading flag belongs to the newer load or to cancelLoading and is left
    // alone.
    if (!self || generation != m_loadGeneration)
        co_return;
    if (failure) {
        setErrorMessage(SFTPFailureMessage::text(failure, u"Couldn't open the folder "_s + quotedPath(path) + u"."_s));
        setLoading(false);
        co_return;
    }
    // The folder asked for, in the server's canonical form that the
    // entries' paths are built on; an empty folder keeps the path as asked
    // for. Never a folder taken from an entry, whose name the server
    // chooses ("../../srv/x" would move the browser).
    const QByteArray folder = listing.isEmpty() ? QByteArray() : listing.folder();
    m_entries = std::move(listing);
    setCurrentPath(folder.isEmpty() ? path : folder);
    Q_EMIT entriesChanged();
    // Shows a truncation notice while still showing the entries; for a complete listing it clears
    // the error.
    setErrorMessage(cutListingMessage(m_entries));
    setLoading(false);
    // Started without being awaited, so this load ends now while the leftovers are removed in the
    // background.
    removeLeftovers(connection);
}

QCoro::Task<> SFTPBrowserModel::removeLeftovers(std::shared_ptr<SFTPConnection> connection)
{
    // Once the folder shows, what earlier sessions left on the server goes,
    // between the person's next requests; after a reconnect too.
    const QPointer<SFTPBrowserModel> self(this);
    QList<QByteArray> removed;
    try {
        removed = co_await awaitedFuture(connection->removeLeftovers());
    } catch (...) {
        // What was not removed stays for a later listing.
        co_return;
    }
    // Skipped when nothing was removed, the connection was replaced, or another load is under way.
    if (!self || removed.isEmpty() || connection != m_connection || m_isLoading)
        co_return;
    // The folder was listed with them: a row shown for one that is gone is
    // listed away (a listing under way shows the folder as it is already).
    const QSet<QByteArray> gone(removed.cbegin(), removed.cend());
    for (const SFTPEntry &entry : std::as_const(m_entries)) {
        if (gone.contains(entry.pathBytes)) {
            co_await load(m_currentPath);
            co_return;
        }
    }
}

void SFTPBrowserModel::cancelLoading()
{
    // Does nothing while the first connect is still running, because m_isConnected is false until
    // that connect succeeds.
    if (!m_isLoading || !m_isConnected)
        return;
    // The listing's end, whenever it comes, finds a newer generation.
    ++m_loadGeneration;
    m_listing.cancel();
    setLoading(false);
}

QCoro::Task<> SFTPBrowserModel::disconnect()
{
    // Answers any open questions negatively first, so the work suspended on them resumes.
    resolveConflict(SFTPConflictDecision::Cancel);
    resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
    // Ends the processor: its generation is no longer the current one.
    ++m_processorGeneration;
    m_processorRunning = false;
    if (m_currentTransfer)
        m_currentTransfer->cancel();
    m_currentTransfer.reset();
    m_slotHolder = SlotHolder::None;
    // Bumping the serial makes later releaseTransferSlot and setCurrentTransfer calls from
    // transfers started before this point do nothing.
    ++m_slotSerial;
    setActiveQueuedTransferID(std::nullopt);
    setTransferCancellationRequested(false);
    setUploadProgress(std::nullopt);
    setDownloadProgress(std::nullopt);

    // Local files are collected before the queue is cleared: the download in progress and
    // completed downloads. They are deleted after the connection closes.
    QList<QUrl> files;
    if (m_activeTemporaryDownloadURL)
        files.append(*m_activeTemporaryDownloadURL);
    for (const TransferItem &item : m_transferQueue->items()) {
        if (item.completedFileURL)
            files.append(*item.completedFileURL);
    }
    m_activeTemporaryDownloadURL.reset();
    m_transferQueue->clear();
    m_payloads.clear();

    const QPointer<SFTPBrowserModel> self(this);
    if (const std::shared_ptr<SFTPConnection> connection = m_connection) {
        // Whatever the server does, nothing waits for it any more.
        connection->cancelAll();
        try {
            co_await awaitedFuture(connection->disconnect());
        } catch (...) {
            // Closing never fails in a way that matters here.
        }
    }
    // Runs even when the model is gone, because the list lives in the coroutine frame.
    for (const QUrl &file : std::as_const(files))
        deleteLocalFile(file);
    if (!self)
        co_return;
    // Resetting the connection makes the next connect build a new one.
    m_connection.reset();
    setConnected(false);
    setConnectionLostMessage({});
    Q_EMIT transferSlotReleased();
}

QCoro::Task<SFTPBrowserModel::LinkTarget> SFTPBrowserModel::linkTarget(SFTPEntry link)
{
    // Failed means stat threw, Missing means stat found nothing, and otherwise the result tells
    // folder from file.
    const std::shared_ptr<SFTPConnection> connection = m_connection;
    if (!connection)
        co_return LinkTarget::Failed;
    const QPointer<SFTPBrowserModel> self(this);
    try {
        // A stat follows the link.
        const std::optional<SFTPEntry> target = co_await awaitedFuture(connection->stat(link.pathBytes));
        if (!target)
            co_return LinkTarget::Missing;
        co_return target->isDirectory ? LinkTarget::Folder : LinkTarget::File;
    } catch (...) {
        // The error is set only while the model exists; Failed is returned either way.
        if (self)
            setErrorMessage(SFTPFailureMessage::text(std::current_exception(), u"Couldn't follow the link "_s
                                                         + VisibleText::quoted(link.name) + u"."_s));
    }
    co_return LinkTarget::Failed;
}

QFuture<HostKeyTrustDecision> SFTPBrowserModel::requestTrust(const SSHHostKeyPromptContext &context,
                                                            const QString &fingerprint)
{
    auto question = std::make_unique<TrustQuestion>();
    question->request = SSHHostKeyPromptRequest{context, fingerprint};
    // The reply is shared so that the withdrawal callback can hold a weak_ptr to it and tell
    // whether its question is still the current one.
    question->reply = std::make_shared<QPromise<HostKeyTrustDecision>>();
    question->reply->start();
    QFuture<HostKeyTrustDecision> answer = question->reply->future();
    // Only the newest question waits; the earlier asker is not left
    // suspended.
    if (m_trustQuestion)
        m_trustQuestion->answer(HostKeyTrustDecision::Reject);
    // The connection that asked has ended (its failure says why): the
    // question goes, unless a newer one has taken its place.
    HostKeyQuestionWithdrawal::onWithdrawn(answer, this, [this, reply = std::weak_ptr(question->reply)] {
        // Only the withdrawn question is dropped. A newer question has a different reply and
        // stays.
        if (m_trustQuestion && m_trustQuestion->reply == reply.lock()) {
            m_trustQuestion.reset();
            Q_EMIT pendingHostKeyPromptChanged();
        }
    });
    m_trustQuestion = std::move(question);
    Q_EMIT pendingHostKeyPromptChanged();
    return answer;
}

void SFTPBrowserModel::resolveHostKeyPrompt(HostKeyTrustDecision decision)
{
    // Taken out before answering, so m_trustQuestion is already empty when the signal fires and
    // the decision is delivered.
    const std::unique_ptr<TrustQuestion> question = std::move(m_trustQuestion);
    Q_EMIT pendingHostKeyPromptChanged();
    if (question)
        question->answer(decision);
}

QCoro::Task<SFTPConflictDecision> SFTPBrowserModel::requestConflict(SFTPConflictPrompt prompt)
{
    // An earlier conflict question is answered Cancel, so only one waits at a time.
    resolveConflict(SFTPConflictDecision::Cancel);
    auto reply = std::make_shared<QPromise<SFTPConflictDecision>>();
    reply->start();
    const QFuture<SFTPConflictDecision> answer = reply->future();
    m_conflictReply = reply;
    setPendingConflict(std::move(prompt));
    // A failure from the awaited future reads as Cancel.
    try {
        co_return co_await awaitedFuture(answer);
    } catch (...) {
        co_return SFTPConflictDecision::Cancel;
    }
}

void SFTPBrowserModel::resolveConflict(SFTPConflictDecision decision)
{
    const std::shared_ptr<QPromise<SFTPConflictDecision>> reply = std::move(m_conflictReply);
    m_conflictReply.reset();
    // The prompt is cleared before the promise finishes, so the asker resumes with no prompt still
    // showing.
    setPendingConflict(std::nullopt);
    if (reply) {
        reply->addResult(decision);
        reply->finish();
    }
}

QCoro::Task<QByteArray> SFTPBrowserModel::keepBothPath(QByteArray name, QByteArray folder,
                                                       std::shared_ptr<SFTPConnection> connection)
{
    // Tries numbers from 2 up to SFTPConflictRules::lastKeepBothNumber and returns the first
    // candidate whose stat finds nothing. It throws when every candidate exists. stat failures
    // propagate.
    for (int number = 2; number <= SFTPConflictRules::lastKeepBothNumber; ++number) {
        const QByteArray path = SFTPPath::child(folder, SFTPConflictRules::keepBothCandidateName(name, number));
        // Awaited apart from the condition: GCC 12 destroys a temporary
        // awaited inside an if's condition twice.
        const auto existing = co_await awaitedFuture(connection->stat(path));
        if (!existing)
            co_return path;
    }
    throw SFTPBrowserConflictError::noAvailableKeepBothName(QString::fromUtf8(name));
}

QCoro::Task<std::optional<SFTPBrowserModel::WriteTarget>>
SFTPBrowserModel::askWhereToWrite(SFTPConflictKind kind, QString filename, SFTPEntry existing,
                                  std::shared_ptr<SFTPConnection> connection, QString folderRefusal)
{
    const QPointer<SFTPBrowserModel> self(this);
    const QByteArray path = existing.pathBytes;
    // Found before asking, so that the prompt can show the Keep Both name; this search runs even
    // when the answer turns out to be Replace.
    const QByteArray keepBoth =
        co_await keepBothPath(SFTPPath::lastComponent(path), SFTPPath::folder(path), connection);
    // SFTPCancelled makes a closed browser end the same way as a cancelled question.
    if (!self)
        throw SFTPCancelled();
    // Named, not a temporary in the awaited call: GCC 12 destroys such
    // temporaries twice.
    SFTPConflictPrompt prompt{QUuid::createUuid(), kind, filename, path,
                              QString::fromUtf8(SFTPPath::lastComponent(keepBoth)), existing.isDirectory,
                              existing.modificationDate};
    const SFTPConflictDecision decision = co_await requestConflict(std::move(prompt));
    if (!self)
        throw SFTPCancelled();
    switch (decision) {
    case SFTPConflictDecision::Replace:
        // Replace over a folder is refused with the caller's folderRefusal text, and nothing is
        // written.
        if (existing.isDirectory) {
            setErrorMessage(folderRefusal);
            co_return std::nullopt;
        }
        co_return WriteTarget{path, SFTPWriteMode::Replace};
    case SFTPConflictDecision::KeepBoth:
        co_return WriteTarget{keepBoth, SFTPWriteMode::CreateNew};
    case SFTPConflictDecision::Cancel:
        break;
    }
    co_return std::nullopt;
}

template<typename T>
void SFTPBrowserModel::assign(T &field, T value, void (SFTPBrowserModel::*changed)())
{
    if (field == value)
        return;
    // Busy is compared before and after the change, so isBusyChanged is emitted before the field's
    // own signal, and only when busy actually flips.
    const bool wasBusy = isBusy();
    field = std::move(value);
    if (isBusy() != wasBusy)
        Q_EMIT isBusyChanged();
    Q_EMIT(this->*changed)();
}

void SFTPBrowserModel::setCurrentPath(const QByteArray &path)
{
    assign(m_currentPath, path, &SFTPBrowserModel::currentPathChanged);
}

void SFTPBrowserModel::setLoading(bool loading)
{
    assign(m_isLoading, loading, &SFTPBrowserModel::isLoadingChanged);
}

void SFTPBrowserModel::setConnected(bool connected)
{
    assign(m_isConnected, connected, &SFTPBrowserModel::isConnectedChanged);
}

void SFTPBrowserModel::setConnectionLostMessage(const QString &message)
{
    assign(m_connectionLostMessage, message, &SFTPBrowserModel::connectionLostChanged);
}

void SFTPBrowserModel::setErrorMessage(const QString &message)
{
    assign(m_errorMessage, message, &SFTPBrowserModel::errorMessageChanged);
}

void SFTPBrowserModel::setOperationMessage(const QString &message)
{
    assign(m_operationMessage, message, &SFTPBrowserModel::operationMessageChanged);
}

void SFTPBrowserModel::setUploadProgress(std::optional<double> progress)
{
    assign(m_uploadProgress, progress, &SFTPBrowserModel::uploadProgressChanged);
}

void SFTPBrowserModel::setDownloadProgress(std::optional<double> progress)
{
    assign(m_downloadProgress, progress, &SFTPBrowserModel::downloadProgressChanged);
}

void SFTPBrowserModel::setTransferCancellationRequested(bool requested)
{
    assign(m_transferCancellationRequested, requested, &SFTPBrowserModel::transferCancellationRequestedChanged);
}

void SFTPBrowserModel::setPendingConflict(std::optional<SFTPConflictPrompt> prompt)
{
    assign(m_pendingConflict, std::move(prompt), &SFTPBrowserModel::pendingConflictChanged);
}

QVariantList SFTPBrowserModel::breadcrumbsValue() const
{
    const QStringList titles = SFTPBreadcrumb::titles(m_currentPath);
    QVariantList crumbs;
    crumbs.reserve(titles.size());
    for (qsizetype position = 0; position < titles.size(); ++position)
        crumbs.append(QVariantMap{{u"title"_s, titles.at(position)}, {u"isCurrent"_s, position == titles.size() - 1}});
    return crumbs;
}

QVariant SFTPBrowserModel::uploadProgressValue() const
{
    return m_uploadProgress ? QVariant(*m_uploadProgress) : QVariant();
}

QVariant SFTPBrowserModel::downloadProgressValue() const
{
    return m_downloadProgress ? QVariant(*m_downloadProgress) : QVariant();
}

// Each take advances the serial. A holder keeps its serial, and its release or setCurrentTransfer
// calls are ignored once a later take or a disconnect has moved the serial on.
quint64 SFTPBrowserModel::takeTransferSlot(SlotHolder holder)
{
    m_slotHolder = holder;
    return ++m_slotSerial;
}

void SFTPBrowserModel::releaseTransferSlot(quint64 serial)
{
    if (serial != m_slotSerial)
        return;
    m_slotHolder = SlotHolder::None;
    m_currentTransfer.reset();
    Q_EMIT transferSlotReleased();
}

void SFTPBrowserModel::setCurrentTransfer(quint64 serial, std::optional<TransferFuture> future)
{
    if (serial == m_slotSerial)
        m_currentTransfer = std::move(future);
}

QCoro::Task<> SFTPBrowserModel::write(quint64 slot, WriteTarget target, WriteStart start)
{
    const QPointer<SFTPBrowserModel> self(this);
    bool refusedSafeReplace = false;
    // A first attempt refused with SFTPSafeReplaceRefused leads to an in-place overwrite question;
    // any other exception propagates to the caller.
    const TransferFuture writing = start(target);
    setCurrentTransfer(slot, writing);
    try {
        co_await awaitedFuture(writing);
    } catch (const SFTPSafeReplaceRefused &) {
        refusedSafeReplace = true;
    }
    if (!refusedSafeReplace)
        co_return;
    if (!self)
        throw SFTPCancelled();
    // Nothing moves while the question is open: a cancel answers it.
    setCurrentTransfer(slot, std::nullopt);
    SFTPConflictPrompt prompt{QUuid::createUuid(), SFTPConflictKind::InPlaceOverwrite,
                              QString::fromUtf8(SFTPPath::lastComponent(target.path)), target.path, {}, false,
                              std::nullopt};
    const SFTPConflictDecision decision = co_await requestConflict(std::move(prompt));
    // Any answer other than Replace, or a model that is gone, ends the write with SFTPCancelled.
    if (!self || decision != SFTPConflictDecision::Replace)
        throw SFTPCancelled();
    target.mode = SFTPWriteMode::ReplaceEvenInPlace;
    const TransferFuture overwriting = start(target);
    setCurrentTransfer(slot, overwriting);
    std::exception_ptr failure;
    try {
        co_await awaitedFuture(overwriting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Cut off partway, the file is no longer what the listing shows: the
    // listing is taken again (over a new session when the old one was lost)
    // before the failure is told; not when the browser is closing.
    if (self && slot == m_slotSerial && SFTPPath::folder(target.path) == m_currentPath)
        co_await load(m_currentPath);
    std::rethrow_exception(failure);
}

// File operations.

QCoro::Task<> SFTPBrowserModel::runFileOperation(QString statusText, QString failedText,
                                                 std::function<QFuture<void>(SFTPConnection &)> request)
{
    const std::shared_ptr<SFTPConnection> connection = m_connection;
    // No request (a name that cannot be sent), or busy: dropped silently.
    if (!connection || !request || isBusy())
        co_return;
    // Setting the operation message makes the model busy, which keeps another operation from
    // starting until this one ends.
    setOperationMessage(statusText);
    setErrorMessage({});
    const QPointer<SFTPBrowserModel> self(this);
    std::exception_ptr failure;
    try {
        co_await awaitedFuture(request(*connection));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setErrorMessage(SFTPFailureMessage::text(failure, failedText));
        setOperationMessage({});
        co_return;
    }
    // The reload runs while the operation message is still set, so the model stays busy until the
    // folder shows the change.
    co_await load(m_currentPath);
    if (self)
        setOperationMessage({});
}

bool SFTPBrowserModel::refusesTypedName(const QString &name, const QString &failedText)
{
    if (SFTPConflictRules::isUsableEntryName(name))
        return false;
    // The fields leave controls out; a name that holds one anyway is said,
    // never sent. An empty name is no request at all.
    if (const std::optional<QString> refusal = SFTPConflictRules::controlCharacterRefusal(name))
        setErrorMessage(failedText + u" "_s + *refusal);
    return true;
}

QCoro::Task<> SFTPBrowserModel::createFolder(QString name)
{
    const QByteArray target = SFTPPath::child(m_currentPath, name.toUtf8());
    const QString quoted = VisibleText::quoted(name);
    const QString failedText = u"Couldn't create the folder "_s + quoted + u"."_s;
    // An empty request makes runFileOperation return at once while keeping the Task return type.
    if (refusesTypedName(name, failedText))
        return runFileOperation({}, {}, {});
    return runFileOperation(u"Creating "_s + quoted + u"\u2026"_s, failedText,
                            [target](SFTPConnection &connection) { return connection.createDirectory(target); });
}

QCoro::Task<> SFTPBrowserModel::rename(SFTPEntry entry, QString newName)
{
    const QByteArray from = entry.pathBytes;
    const QByteArray to = SFTPPath::child(SFTPPath::folder(from), newName.toUtf8());
    const QString quoted = VisibleText::quoted(entry.name);
    const QString failedText = u"Couldn't rename "_s + quoted + u" to "_s + VisibleText::quoted(newName) + u"."_s;
    // Renaming to the same name is a no-op.
    if (newName == entry.name || refusesTypedName(newName, failedText))
        return runFileOperation({}, {}, {});
    return runFileOperation(u"Renaming "_s + quoted + u"\u2026"_s, failedText,
                            [from, to](SFTPConnection &connection) { return connection.rename(from, to); });
}

QCoro::Task<> SFTPBrowserModel::deleteEntry(SFTPEntry entry)
{
    const QString quoted = VisibleText::quoted(entry.name);
    // A link is removed itself (REMOVE), never the folder it leads to.
    return runFileOperation(u"Deleting "_s + quoted + u"\u2026"_s, u"Couldn't delete "_s + quoted + u"."_s,
                            [entry](SFTPConnection &connection) { return connection.remove(entry); });
}
