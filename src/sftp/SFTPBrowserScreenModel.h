#pragma once

#include "records/Host.h"
#include "sftp/EditableFile.h"
#include "sftp/SFTPBrowserModel.h"
#include "sftp/SFTPFileListModel.h"
#include "ssh/SFTPEntry.h"

#include <QObject>
#include <QQuickTextDocument>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QCoroTask>

#include <optional>

struct SFTPConflictAlert;

// The state of one SFTP browser screen: it makes the screen's
// SFTPBrowserModel from the host and jump host it is given, publishes the
// file rows and every text the screen's banners and alerts show, keeps the
// screen's own state (the rename and delete targets, the file open in the
// editor, the exporter's item) and turns the screen's taps into the model's
// operations. SFTPBrowserScreen.qml draws it.
//
// The model outlives the screen: when the screen goes, its model
// disconnects (cancelling transfers, answering questions, deleting the
// downloaded files) and is deleted once that is done.
class SFTPBrowserScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The saved host to browse (a Host); set once, before start().
    Q_PROPERTY(QVariant host READ hostValue WRITE setHost NOTIFY modelChanged)
    /// The saved jump host, or nothing.
    Q_PROPERTY(QVariant jumpHost READ jumpHostValue WRITE setJumpHost NOTIFY modelChanged)
    /// The folder to list first; empty lists the home folder.
    Q_PROPERTY(QString initialPath MEMBER m_initialPath NOTIFY modelChanged)
    Q_PROPERTY(SFTPBrowserModel *model READ model NOTIFY modelChanged)
    Q_PROPERTY(SFTPFileListModel *files READ files CONSTANT)

    /// The "Unknown Host Key" alert's message and fingerprint.
    Q_PROPERTY(QString hostKeyPromptMessage READ hostKeyPromptMessage NOTIFY questionsChanged)
    Q_PROPERTY(QString hostKeyFingerprint READ hostKeyFingerprint NOTIFY questionsChanged)
    /// The name-conflict alert: title, message, and the replace and copy
    /// buttons' titles (no replace title when a folder stands there).
    Q_PROPERTY(QString conflictTitle READ conflictTitle NOTIFY questionsChanged)
    Q_PROPERTY(QString conflictMessage READ conflictMessage NOTIFY questionsChanged)
    Q_PROPERTY(QString conflictReplaceTitle READ conflictReplaceTitle NOTIFY questionsChanged)
    Q_PROPERTY(QString conflictKeepBothTitle READ conflictKeepBothTitle NOTIFY questionsChanged)

    /// The queue banner: its texts and the active item's state name
    /// ("running", ...; empty without one) and progress.
    Q_PROPERTY(int transferCount READ transferCount NOTIFY queueChanged)
    Q_PROPERTY(QString queueBannerTitle READ queueBannerTitle NOTIFY queueChanged)
    // Every transfer of the queue failed: the banner shows a warning.
    Q_PROPERTY(bool queueHasOnlyFailures READ queueHasOnlyFailures NOTIFY queueChanged)
    Q_PROPERTY(QString queueBannerSubtitle READ queueBannerSubtitle NOTIFY queueChanged)
    Q_PROPERTY(QString activeTransferState READ activeTransferState NOTIFY queueChanged)
    Q_PROPERTY(double activeTransferProgress READ activeTransferProgress NOTIFY queueChanged)
    /// The active item is a download that received more than its announced
    /// size: its progress says nothing, and its bar runs without an end.
    Q_PROPERTY(bool activeTransferIsPastAnnouncedSize READ activeTransferIsPastAnnouncedSize NOTIFY queueChanged)
    /// The queue sheet is shown.
    Q_PROPERTY(bool showingTransferQueue READ showingTransferQueue WRITE setShowingTransferQueue NOTIFY
                   showingTransferQueueChanged)
    /// Why the last export failed; empty otherwise.
    Q_PROPERTY(QString exportErrorMessage READ exportErrorMessage NOTIFY exportErrorMessageChanged)
    /// Where the last export put its file, once written: its name and
    /// folder; empty otherwise.
    Q_PROPERTY(QString exportDoneMessage READ exportDoneMessage NOTIFY exportDoneMessageChanged)
    /// Where the exporter opens: the Downloads folder.
    Q_PROPERTY(QUrl exportFolder READ exportFolder CONSTANT)

    /// The "Rename" and "Delete" alerts' targets.
    Q_PROPERTY(bool hasRenameTarget READ hasRenameTarget NOTIFY targetsChanged)
    Q_PROPERTY(QString renameText MEMBER m_renameText NOTIFY targetsChanged)
    Q_PROPERTY(bool hasDeleteTarget READ hasDeleteTarget NOTIFY targetsChanged)
    Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY targetsChanged)

    /// The file open in the text editor.
    Q_PROPERTY(bool hasEditorFile READ hasEditorFile NOTIFY editorChanged)
    Q_PROPERTY(QString editorFileName READ editorFileName NOTIFY editorChanged)
    Q_PROPERTY(QString editorContents READ editorContents NOTIFY editorChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY editorChanged)
    /// The "Discard Changes?" question's message about the open file.
    Q_PROPERTY(QString unsavedEditsMessage READ unsavedEditsMessage NOTIFY editorChanged)

public:
    explicit SFTPBrowserScreenModel(QObject *parent = nullptr);
    ~SFTPBrowserScreenModel() override;

    QVariant hostValue() const;
    void setHost(const QVariant &host);
    QVariant jumpHostValue() const;
    void setJumpHost(const QVariant &jumpHost);
    SFTPBrowserModel *model() const { return m_model; }
    SFTPFileListModel *files() const { return m_files; }

    QString hostKeyPromptMessage() const;
    QString hostKeyFingerprint() const;
    QString conflictTitle() const;
    QString conflictMessage() const;
    QString conflictReplaceTitle() const;
    QString conflictKeepBothTitle() const;

    int transferCount() const;
    QString queueBannerTitle() const;
    bool queueHasOnlyFailures() const;
    QString queueBannerSubtitle() const;
    QString activeTransferState() const;
    double activeTransferProgress() const;
    bool activeTransferIsPastAnnouncedSize() const;
    bool showingTransferQueue() const { return m_showingTransferQueue; }
    void setShowingTransferQueue(bool showing);
    QString exportErrorMessage() const { return m_exportErrorMessage; }
    QString exportDoneMessage() const { return m_exportDoneMessage; }

    bool hasRenameTarget() const { return m_renameTarget.has_value(); }
    bool hasDeleteTarget() const { return m_deleteTarget.has_value(); }
    QString deleteMessage() const;

    bool hasEditorFile() const { return m_editorFile.has_value(); }
    QString editorFileName() const { return m_editorFile ? m_editorFile->name : QString(); }
    QString editorContents() const { return m_editorFile ? m_editorFile->contents : QString(); }
    const std::optional<EditableFile> &editorFile() const { return m_editorFile; }
    bool isSaving() const { return m_isSaving; }
    QString unsavedEditsMessage() const;

    // Whether a typed folder name or new name can be sent; an empty one
    // passes (the model drops it).
    Q_INVOKABLE static bool isAcceptableName(const QString &name);

    // Connecting and listing.
    Q_INVOKABLE void start();
    // Connects again and lists the folder the browser was opened for (the
    // home folder when it was opened for none), as start() does.
    Q_INVOKABLE void retry();
    // After a lost connection: connects again and lists the shown folder.
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openCrumb(int position);

    // The rows' actions, by row.
    QCoro::Task<> openEntry(int row);
    Q_INVOKABLE void open(int row) { openEntry(row); }
    Q_INVOKABLE bool queueDownload(int row);
    QCoro::Task<> openTextEditor(SFTPEntry entry);
    Q_INVOKABLE void editText(int row);
    Q_INVOKABLE void beginRename(int row);
    Q_INVOKABLE void confirmRename();
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void beginDelete(int row);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void createFolder(const QString &name);

    // Uploads: picked files in pick order, a picked photo or video, a
    // camera capture.
    Q_INVOKABLE void importPickedFiles(const QList<QUrl> &files);
    Q_INVOKABLE void uploadPhoto(const QUrl &file);
    Q_INVOKABLE void uploadCapture(const QByteArray &data, const QString &suggestedFilename);

    // Question answers: replace, keep both, cancel; trust or reject.
    Q_INVOKABLE void answerConflict(const QString &answer);
    Q_INVOKABLE void answerHostKey(bool trust);

    // The editor: saves the text area's document; editorSaved follows a
    // save that wrote. Closing it drops the edits and cancels a question
    // still put there.
    QCoro::Task<> saveEdits(QString rawText);
    Q_INVOKABLE void save(QQuickTextDocument *document);
    // Whether the text area's text differs from the file as it was opened.
    Q_INVOKABLE bool isEdited(QQuickTextDocument *document) const;
    Q_INVOKABLE void closeEditor();

    // Export of a finished download to the chosen file; the item leaves the
    // queue once its file is written. A cancelled exporter changes nothing:
    // the download waits in the queue until the person removes it.
    QCoro::Task<> exportTransfer(QUuid id, QString targetPath);
    Q_INVOKABLE void exportTo(const QUuid &transferID, const QUrl &target);
    // The name the exporter offers: the item's, made safe and short enough
    // for a local file ("file" without one).
    Q_INVOKABLE QString exportFileName(const QUuid &transferID) const;
    static QUrl exportFolder();

Q_SIGNALS:
    void modelChanged();
    void questionsChanged();
    void queueChanged();
    void showingTransferQueueChanged();
    void exportErrorMessageChanged();
    void exportDoneMessageChanged();
    void targetsChanged();
    void editorChanged();
    void editorSaved();
    // The row a rename, a new folder or a save acted on, once the listing
    // that follows shows it: the list brings it into view.
    void rowActedOn(int row);

private:
    SFTPBrowserModel *ensureModel();
    // The row's entry for an action; nothing, with the browser saying why,
    // for one that no request can name (SFTPEntry::isReachableByPath).
    std::optional<SFTPEntry> entryToActOn(int row);
    // Runs the operation, then shows the row of `path`.
    QCoro::Task<> actOn(QCoro::Task<> operation, QByteArray path);
    // Tells which row shows `path`, when one does.
    void showActedOn(const QByteArray &path);
    SFTPConflictAlert conflictAlert() const;
    void setEditorFile(std::optional<EditableFile> file);
    void setSaving(bool saving);
    void setExportErrorMessage(const QString &message);
    void setExportDoneMessage(const QString &message);

    std::optional<Host> m_host;
    std::optional<Host> m_jumpHost;
    QString m_initialPath;
    QPointer<SFTPBrowserModel> m_model;
    SFTPFileListModel *m_files;
    bool m_showingTransferQueue = false;
    QString m_exportErrorMessage;
    QString m_exportDoneMessage;
    std::optional<SFTPEntry> m_renameTarget;
    QString m_renameText;
    std::optional<SFTPEntry> m_deleteTarget;
    std::optional<EditableFile> m_editorFile;
    bool m_isSaving = false;
};
