#include "terminal/TerminalAttachmentUpload.h"

#include "common/VisibleText.h"
#include "ssh/AwaitedFuture.h"
#include "ssh/MainThreadHostKeyHandler.h"
#include "ssh/SFTPCancelled.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPFailureMessage.h"
#include "ssh/SSHConnectionError.h"
#include "terminal/RemoteAttachmentPaths.h"
#include "terminal/TerminalScreenModel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QFuture<void> write(SFTPConnection &connection, const TerminalAttachment &attachment, const QByteArray &path,
                    SFTPConnection::ProgressHandler progress)
{
    // A file of that name is replaced, safely or not at all: there is no one
    // to ask whether to rewrite it in place.
    if (attachment.isLocalFile())
        return connection.uploadFile(attachment.localPath, path, SFTPWriteMode::Replace, std::move(progress));
    return connection.writeFile(attachment.data, path, SFTPWriteMode::Replace, std::move(progress));
}

} // namespace

TerminalAttachmentUpload::TerminalAttachmentUpload(TerminalScreenModel &screen, Batch batch)
    : m_screen(&screen)
    , m_connection(std::make_unique<SFTPConnection>(batch.host, batch.jumpHost, mainThreadHostKeyHandler(m_screen)))
{
    run(std::move(batch));
}

TerminalAttachmentUpload::~TerminalAttachmentUpload() = default;

void TerminalAttachmentUpload::cancel()
{
    if (m_isCancelled || m_hasResult)
        return;
    m_isCancelled = true;
    m_connection->cancelAll();
}

QCoro::Task<> TerminalAttachmentUpload::run(Batch batch)
{
    const QPointer<TerminalAttachmentUpload> self(this);
    // A request that ended just before the cancel reached it: nothing more
    // starts after the cancel.
    const auto throwIfCancelled = [this] {
        if (m_isCancelled)
            throw SFTPCancelled();
    };
    quint64 total = 0;
    for (const TerminalAttachment &attachment : std::as_const(batch.attachments))
        total += attachment.size;
    total = std::max<quint64>(total, 1);

    QStringList uploaded;
    std::exception_ptr failure;
    // What is under way, for a failure to name; nothing while connecting,
    // whose failures say what they are about.
    QString failed;
    try {
        co_await awaitedFuture(m_connection->connect());
        if (!self)
            co_return;
        QString folder;
        if (batch.targetFolder) {
            folder = *batch.targetFolder;
        } else {
            throwIfCancelled();
            failed = u"Couldn't find your home folder on the server."_s;
            folder = QString::fromUtf8(co_await awaitedFuture(m_connection->homeDirectory()));
            if (!self)
                co_return;
        }
        quint64 done = 0;
        for (const TerminalAttachment &attachment : std::as_const(batch.attachments)) {
            throwIfCancelled();
            const QString name = RemoteAttachmentPaths::remoteAttachmentName(attachment.filename);
            const QString path = RemoteAttachmentPaths::remoteAttachmentPath(folder, name);
            failed = u"Couldn't upload "_s + VisibleText::quoted(name) + u" to "_s + VisibleText::quoted(folder)
                + u"."_s;
            const quint64 size = attachment.size;
            const auto progress = [screen = m_screen, name, size, done, total](double f) {
                if (screen)
                    screen->updateUploadProgress(name, f, size, done, total);
            };
            progress(0);
            QFuture<void> writing = write(*m_connection, attachment, path.toUtf8(), progress);
            co_await awaitedFuture(std::move(writing));
            if (!self)
                co_return;
            uploaded.append(path);
            done += size;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_isCancelled) {
        // Said once nothing of it is left on the server and its connection
        // is closed, so that a close or a quit that waits for it may go on.
        co_await closeConnection(false);
        if (!self)
            co_return;
        m_hasResult = true;
        if (m_screen)
            m_screen->showUploadCancelled(uploaded);
        co_return;
    }
    m_hasResult = true;
    if (m_screen) {
        if (failure)
            m_screen->showUploadFailure(failed.isEmpty() ? SSHConnectionError::userFacingMessage(failure)
                                                         : SFTPFailureMessage::text(failure, failed));
        else
            m_screen->showUploadSuccess(uploaded);
    }
    // The result may have closed the session, and this with it.
    if (self)
        co_await closeConnection(true);
}

QCoro::Task<> TerminalAttachmentUpload::closeConnection(bool removingLeftovers)
{
    const QPointer<TerminalAttachmentUpload> self(this);
    if (removingLeftovers) {
        try {
            co_await awaitedFuture(m_connection->removeLeftovers());
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    try {
        co_await awaitedFuture(m_connection->disconnect());
    } catch (...) {
    }
}
