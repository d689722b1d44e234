// Attachment uploads into the shell's folder in TerminalScreenModel.

#include "terminal/TerminalScreenModel.h"

#include "common/TerminalRepeatScheduler.h"
#include "common/VisibleText.h"
#include "media/PhotoLibraryItem.h"
#include "platform/ByteCountText.h"
#include "terminal/RemoteAttachmentPaths.h"
#include "terminal/TerminalAttachmentUpload.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPromise>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// One per line, control and bidirectional characters written out.
QString shownPaths(const QStringList &paths)
{
    QStringList shown;
    shown.reserve(paths.size());
    for (const QString &path : paths)
        shown.append(VisibleText::visible(path));
    return shown.join(u'\n');
}

} // namespace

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
    // During an upload the folder captured at its start is shown, so a cd in the shell meanwhile
    // does not change the stated destination. With no known folder the text names the server home
    // folder.
    const std::optional<QString> &folder =
        m_isUploadingAttachment ? m_attachmentUploadFolder : m_currentRemoteDirectory;
    return folder ? VisibleText::visible(*folder) : u"server home folder"_s;
}

QString TerminalScreenModel::attachmentUploadDetail() const
{
    if (!m_isUploadingAttachment || m_attachmentUploadName.isEmpty())
        return {};
    // The percentage is truncated, not rounded: a progress of 0.999 reads 99%.
    return VisibleText::visible(m_attachmentUploadName) + u" \u00B7 "_s + byteCountText(m_attachmentUploadSent)
        + u" of "_s + byteCountText(m_attachmentUploadTotal) + u" \u00B7 "_s
        + QString::number(int(m_attachmentUploadProgress * 100)) + u"%"_s;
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
    // The importer sheet closes before any alert can open.
    setShowingAttachmentImporter(false);
    QList<QUrl> locations;
    for (const QVariant &file : files)
        locations.append(file.toUrl());
    // An empty result means none of the chosen locations could be read, so an alert shows and no
    // upload starts.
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
    // Only a local file becomes an attachment. Any other URL gives nullopt and shows the failure
    // alert.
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
    // At most one upload runs at a time: a new request while one is running, or one with no
    // attachments, is ignored.
    if (attachments.isEmpty() || m_isUploadingAttachment)
        return;
    m_isUploadingAttachment = true;
    // The destination is fixed now, and the same folder goes into the batch and into what
    // attachmentUploadFolder shows.
    m_attachmentUploadFolder = m_currentRemoteDirectory;
    m_attachmentUploadProgress = 0;
    m_attachmentUploadName.clear();
    Q_EMIT changed();
    // Kept by the screen: the upload ends with the session.
    m_attachmentUpload = std::make_unique<TerminalAttachmentUpload>(
        *this, TerminalAttachmentUpload::Batch{m_session.host, resolvedJumpHost(), attachments,
                                               m_attachmentUploadFolder});
}

bool TerminalScreenModel::isCancellingAttachmentUpload() const
{
    // This is true only between cancel() and endUpload, which clears m_isUploadingAttachment.
    return m_isUploadingAttachment && m_attachmentUpload && m_attachmentUpload->isCancelled();
}

void TerminalScreenModel::cancelAttachmentUpload()
{
    // Calls after the first cancel, or with no upload, do nothing.
    if (!m_isUploadingAttachment || !m_attachmentUpload || m_attachmentUpload->isCancelled())
        return;
    // Its connection's question has no one left to serve.
    withdrawHostKeyPrompt(HostKeyAsker::Upload);
    m_attachmentUpload->cancel();
    Q_EMIT changed();
}

bool TerminalScreenModel::allowsQuit()
{
    // A quit is refused while an upload runs. The upload is cancelled, and quitAllowed is emitted
    // from endUpload once it ends or once the wait limit passes.
    if (!m_isUploadingAttachment)
        return true;
    m_quitsAfterUpload = true;
    waitForUploadEnd();
    return false;
}

void TerminalScreenModel::waitForUploadEnd()
{
    cancelAttachmentUpload();
    if (m_uploadEndWait)
        return;
    // Only one wait timer runs. If the upload has not ended within uploadEndWaitLimit, the upload
    // object is dropped and endUpload runs anyway, so the quit is not held back indefinitely.
    m_uploadEndWait = m_scheduler.schedule(uploadEndWaitLimit, false, [this] {
        // Deleted later: this runs inside the timer's own signal.
        m_uploadEndWait.release()->deleteLater();
        m_attachmentUpload.reset();
        endUpload();
    });
}

void TerminalScreenModel::updateUploadProgress(const QString &fileName, double fraction, quint64 fileSize,
                                               quint64 bytesBefore, quint64 total)
{
    // For example, with a fileSize of 1000 at fraction 0.5, 2000 bytesBefore and a total of 4000,
    // sent is 2500 and progress is 0.625. The min keeps sent from passing the total.
    const quint64 sent = std::min(total, quint64(fraction * double(fileSize)) + bytesBefore);
    const double progress = std::min(1.0, double(sent) / double(total));
    // A report that repeats the same name and byte counts emits nothing. Progress is derived from
    // those counts, so it is not compared.
    if (fileName == m_attachmentUploadName && sent == m_attachmentUploadSent && total == m_attachmentUploadTotal)
        return;
    m_attachmentUploadName = fileName;
    m_attachmentUploadSent = sent;
    m_attachmentUploadTotal = total;
    m_attachmentUploadProgress = progress;
    Q_EMIT changed();
}

// Answers whether the caller should still show its alert. It answers false when a pending quit or
// close took over. The quit is checked before the close, and exchange clears each flag, so each
// signal fires once.
bool TerminalScreenModel::endUpload()
{
    m_uploadEndWait.reset();
    withdrawHostKeyPrompt(HostKeyAsker::Upload);
    m_isUploadingAttachment = false;
    m_attachmentUploadProgress = 0;
    Q_EMIT changed();
    // A session or an app on its way out has no one to tell.
    if (std::exchange(m_quitsAfterUpload, false)) {
        Q_EMIT quitAllowed();
        return false;
    }
    if (std::exchange(m_closesAfterUpload, false)) {
        Q_EMIT closeRequested();
        return false;
    }
    return true;
}

void TerminalScreenModel::showUploadSuccess(const QStringList &paths)
{
    // When the upload ended for a quit or a close, the success alert is skipped.
    if (!endUpload())
        return;
    showAttachmentAlert(paths.size() == 1 ? u"Attachment Uploaded"_s : u"Attachments Uploaded"_s, shownPaths(paths),
                        paths);
}

void TerminalScreenModel::showUploadFailure(const QString &message)
{
    if (endUpload())
        showAttachmentAlert(u"Upload Failed"_s, message);
}

void TerminalScreenModel::showUploadCancelled(const QStringList &paths)
{
    // The card going is the answer to the person's Cancel; only files that
    // were written whole before it need saying.
    if (!endUpload() || paths.isEmpty())
        return;
    showAttachmentAlert(u"Upload Cancelled"_s,
                        (paths.size() == 1 ? u"This file was uploaded before the cancel:\n"_s
                                           : u"These files were uploaded before the cancel:\n"_s)
                            + shownPaths(paths),
                        paths);
}

void TerminalScreenModel::insertAttachmentPaths()
{
    // The paths are read before the alert is dismissed. When the insertion text is empty, or there
    // is no view, nothing is pasted.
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
    // The promise is shared with the answer callback, which keeps it alive until the host key
    // question is answered. It is started so the returned future reads as running until then.
    auto answer = std::make_shared<QPromise<HostKeyTrustDecision>>();
    answer->start();
    QFuture<HostKeyTrustDecision> future = answer->future();
    askAboutHostKey(HostKeyAsker::Upload, context, fingerprint, [answer](HostKeyTrustDecision decision) {
        answer->addResult(decision);
        answer->finish();
    });
    return future;
}
