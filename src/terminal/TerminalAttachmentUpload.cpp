#include "terminal/TerminalAttachmentUpload.h"

#include "common/VisibleText.h"
#include "ssh/AwaitedFuture.h"
#include "ssh/MainThreadHostKeyHandler.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPFailureMessage.h"
#include "ssh/SSHConnectionError.h"
#include "terminal/RemoteAttachmentPaths.h"
#include "terminal/TerminalScreenModel.h"

#include <algorithm>
#include <memory>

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

QCoro::Task<> TerminalAttachmentUpload::run(QPointer<TerminalScreenModel> screen, Host host,
                                            std::optional<Host> jumpHost, QList<TerminalAttachment> attachments,
                                            std::optional<QString> targetFolder)
{
    const auto connection =
        std::make_unique<SFTPConnection>(std::move(host), std::move(jumpHost), mainThreadHostKeyHandler(screen));
    quint64 total = 0;
    for (const TerminalAttachment &attachment : std::as_const(attachments))
        total += attachment.size;
    total = std::max<quint64>(total, 1);

    QStringList uploaded;
    std::exception_ptr failure;
    // What is under way, for a failure to name; nothing while connecting,
    // whose failures say what they are about.
    QString failed;
    try {
        co_await awaitedFuture(connection->connect());
        QString folder;
        if (targetFolder) {
            folder = *targetFolder;
        } else {
            failed = u"Couldn't find your home folder on the server."_s;
            folder = QString::fromUtf8(co_await awaitedFuture(connection->homeDirectory()));
        }
        quint64 done = 0;
        for (const TerminalAttachment &attachment : std::as_const(attachments)) {
            const QString name = RemoteAttachmentPaths::remoteAttachmentName(attachment.filename);
            const QString path = RemoteAttachmentPaths::remoteAttachmentPath(folder, name);
            failed = u"Couldn't upload "_s + VisibleText::quoted(name) + u" to "_s + VisibleText::quoted(folder)
                + u"."_s;
            const quint64 size = attachment.size;
            QFuture<void> writing = write(*connection, attachment, path.toUtf8(), [screen, size, done, total](double f) {
                if (screen)
                    screen->updateUploadProgress(f, size, done, total);
            });
            co_await awaitedFuture(std::move(writing));
            uploaded.append(path);
            done += size;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (screen) {
        if (failure)
            screen->showUploadFailure(failed.isEmpty() ? SSHConnectionError::userFacingMessage(failure)
                                                       : SFTPFailureMessage::text(failure, failed));
        else
            screen->showUploadSuccess(uploaded);
    }
    // Once the result shows, what earlier sessions left on the server goes;
    // then the connection closes. Neither fails in a way that matters here.
    try {
        co_await awaitedFuture(connection->removeLeftovers());
    } catch (...) {
    }
    try {
        co_await awaitedFuture(connection->disconnect());
    } catch (...) {
    }
}
