// Attachment uploads into the shell's folder in TerminalScreenModel.

#include "terminal/TerminalScreenModel.h"

#include "common/VisibleText.h"
#include "media/PhotoLibraryItem.h"
#include "terminal/RemoteAttachmentPaths.h"
#include "terminal/TerminalAttachmentUpload.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPromise>

#include <algorithm>

using namespace Qt::StringLiterals;

void TerminalScreenModel::setShowingAttachmentImporter(bool showing)
{
    setSwitch(m_showingAttachmentImporter, showing);
}

void TerminalScreenModel::setShowingAttachmentPhotoPicker(bool showing)
{
    setSwitch(m_showingAttachmentPhotoPicker, showing);
}

void TerminalScreenModel::setShowingAttachmentCameraPhoto(bool showing)
{
    setSwitch(m_showingAttachmentCameraPhoto, showing);
}

void TerminalScreenModel::setShowingAttachmentCameraVideo(bool showing)
{
    setSwitch(m_showingAttachmentCameraVideo, showing);
}

QString TerminalScreenModel::attachmentUploadFolder() const
{
    const std::optional<QString> &folder =
        m_isUploadingAttachment ? m_attachmentUploadFolder : m_currentRemoteDirectory;
    return folder ? VisibleText::visible(*folder) : u"server home folder"_s;
}

QList<TerminalAttachment> TerminalScreenModel::collectClipboardAttachments()
{
    return TerminalAttachment::fromClipboard(QGuiApplication::clipboard()->mimeData());
}

void TerminalScreenModel::uploadClipboard()
{
    const QList<TerminalAttachment> attachments = collectClipboardAttachments();
    if (attachments.isEmpty()) {
        showAttachmentAlert(u"Clipboard Empty"_s, u"Copy an image, file, or text first, then choose Upload Clipboard."_s);
        return;
    }
    startAttachmentUpload(attachments);
}

void TerminalScreenModel::handleImportedFiles(const QVariantList &files)
{
    setShowingAttachmentImporter(false);
    QList<QUrl> locations;
    for (const QVariant &file : files)
        locations.append(file.toUrl());
    const QList<TerminalAttachment> attachments = TerminalAttachment::fromLocations(locations);
    if (attachments.isEmpty()) {
        showAttachmentAlert(u"No Files Uploaded"_s, u"Ottavel couldn't read the selected file(s)."_s);
        return;
    }
    startAttachmentUpload(attachments);
}

void TerminalScreenModel::handlePickedPhoto(const QUrl &file)
{
    setShowingAttachmentPhotoPicker(false);
    const PhotoLibraryItem item = PhotoLibraryItem::fromFile(file.toLocalFile());
    const std::optional<TerminalAttachment> attachment =
        file.isLocalFile() ? TerminalAttachment::localFile(item.path, item.fileName(u"photo"_s)) : std::nullopt;
    if (!attachment) {
        showAttachmentAlert(u"Upload Failed"_s, u"Couldn't read the selected photo or video."_s);
        return;
    }
    startAttachmentUpload({*attachment});
}

void TerminalScreenModel::uploadCapturedMedia(const QByteArray &data, const QString &suggestedFilename)
{
    startAttachmentUpload({TerminalAttachment::bytes(data, suggestedFilename)});
}

void TerminalScreenModel::startAttachmentUpload(const QList<TerminalAttachment> &attachments)
{
    if (attachments.isEmpty())
        return;
    m_isUploadingAttachment = true;
    m_attachmentUploadFolder = m_currentRemoteDirectory;
    m_attachmentUploadProgress = 0;
    Q_EMIT changed();
    // Not kept: it runs to its end, also when the screen goes away.
    TerminalAttachmentUpload::run(QPointer<TerminalScreenModel>(this), m_session.host, resolvedJumpHost(), attachments,
                                  m_attachmentUploadFolder);
}

void TerminalScreenModel::updateUploadProgress(double fraction, quint64 fileSize, quint64 bytesBefore, quint64 total)
{
    const double progress = std::min(1.0, (fraction * double(fileSize) + double(bytesBefore)) / double(total));
    if (progress == m_attachmentUploadProgress)
        return;
    m_attachmentUploadProgress = progress;
    Q_EMIT changed();
}

void TerminalScreenModel::showUploadSuccess(const QStringList &paths)
{
    withdrawHostKeyPrompt(HostKeyAsker::Upload);
    m_isUploadingAttachment = false;
    m_attachmentUploadProgress = 0;
    QStringList shown;
    shown.reserve(paths.size());
    for (const QString &path : paths)
        shown.append(VisibleText::visible(path));
    showAttachmentAlert(paths.size() == 1 ? u"Attachment Uploaded"_s : u"Attachments Uploaded"_s, shown.join(u'\n'),
                        paths);
}

void TerminalScreenModel::showUploadFailure(const QString &message)
{
    withdrawHostKeyPrompt(HostKeyAsker::Upload);
    m_isUploadingAttachment = false;
    m_attachmentUploadProgress = 0;
    showAttachmentAlert(u"Upload Failed"_s, message);
}

void TerminalScreenModel::insertAttachmentPaths()
{
    const QStringList paths = attachmentAlertPaths();
    dismissAttachmentAlert();
    const QString text = RemoteAttachmentPaths::insertionText(paths);
    // As a paste: the shell takes the paths as text, whatever they hold.
    if (SSHTerminalView *view = terminalView(); view && !text.isEmpty())
        view->emulator()->paste(text);
}

QFuture<HostKeyTrustDecision> TerminalScreenModel::requestTrust(const SSHHostKeyPromptContext &context,
                                                                const QString &fingerprint)
{
    auto answer = std::make_shared<QPromise<HostKeyTrustDecision>>();
    answer->start();
    QFuture<HostKeyTrustDecision> future = answer->future();
    askAboutHostKey(HostKeyAsker::Upload, context, fingerprint, [answer](HostKeyTrustDecision decision) {
        answer->addResult(decision);
        answer->finish();
    });
    return future;
}
