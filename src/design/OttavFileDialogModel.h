#pragma once

#include "design/OttavFolderListModel.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

// What a file dialog decides: which local folder it lists, where a typed
// name points, and when a pick or a name is accepted. Every open and save of
// the app goes through it, so a name typed relative to the listed folder, a
// path, "~/...", or a folder entered before pressing Open or Save all land
// where the person sees them. It hands back absolute file addresses only.
class OttavFileDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum FileMode { OpenFile, OpenFiles, SaveFile };
    Q_ENUM(FileMode)

private:
    Q_PROPERTY(FileMode fileMode READ fileMode WRITE setFileMode NOTIFY fileModeChanged)
    /// The folder listed, always one that exists: a missing start folder
    /// gives the home folder.
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY folderChanged)
    /// The folders from "/" to the listed one: {title, isCurrent}.
    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    /// False when the listed folder could not be read (its rows are empty).
    Q_PROPERTY(bool isReadable READ isReadable NOTIFY folderChanged)
    Q_PROPERTY(OttavFolderListModel *entries READ entries CONSTANT)
    /// Whether entries whose names begin with a dot are listed.
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)
    /// Filters as "Title (*.a *.b)"; the chosen one limits the files listed.
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(int nameFilterIndex READ nameFilterIndex WRITE setNameFilterIndex NOTIFY nameFiltersChanged)
    /// Added (after a dot) to a saved name that has no suffix.
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY defaultSuffixChanged)
    /// The name field: a name or a path, relative to the listed folder.
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    /// Why the last Open or Save went nowhere; empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    /// While not empty, a save waits for the answer to this question about
    /// replacing a file that is there (replace() or keepEditing()).
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY replaceQuestionChanged)
    /// Whether Open or Save has something to act on.
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    /// The accepted files, absolute local addresses; set before accepted().
    Q_PROPERTY(QUrl selectedFile READ selectedFile NOTIFY selectedFilesChanged)
    Q_PROPERTY(QList<QUrl> selectedFiles READ selectedFiles NOTIFY selectedFilesChanged)

public:
    explicit OttavFileDialogModel(QObject *parent = nullptr);

    FileMode fileMode() const { return m_fileMode; }
    void setFileMode(FileMode mode);
    QString folder() const { return m_folder; }
    QUrl folderUrl() const { return QUrl::fromLocalFile(m_folder); }
    QVariantList crumbs() const;
    bool canGoUp() const;
    bool isReadable() const { return m_isReadable; }
    OttavFolderListModel *entries() { return &m_entries; }
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool show);
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &filters);
    int nameFilterIndex() const { return m_nameFilterIndex; }
    void setNameFilterIndex(int index);
    QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString &suffix);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    QString message() const { return m_message; }
    QString replaceQuestion() const;
    bool canSubmit() const;
    QUrl selectedFile() const { return m_selectedFiles.value(0); }
    QList<QUrl> selectedFiles() const { return m_selectedFiles; }

    // The patterns of a filter: "Text (*.txt *.md)" gives *.txt and *.md;
    // a filter without parentheses is its own list of patterns.
    static QStringList patternsOf(const QString &nameFilter);

    // Opening: lists `folder` (home when it does not exist) with `fileName`
    // in the name field; an earlier answer is forgotten.
    Q_INVOKABLE void start(const QUrl &folder, const QString &fileName);
    Q_INVOKABLE void openFolder(const QString &path);
    Q_INVOKABLE void goUp();
    Q_INVOKABLE void openCrumb(int index);
    // A click or tap on a row: a folder opens; a file is picked (a second
    // file joins the pick when several may be opened) and its name goes
    // into the name field.
    Q_INVOKABLE void tap(int row);
    // A double click or Return on a row: a folder opens; a file is opened,
    // or saved over after the question.
    Q_INVOKABLE void choose(int row);
    // Open or Save: acts on the name field, or on the picked files when the
    // field is empty.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void replace();
    Q_INVOKABLE void keepEditing();

Q_SIGNALS:
    void fileModeChanged();
    void folderChanged();
    void showHiddenChanged();
    void nameFiltersChanged();
    void defaultSuffixChanged();
    void fileNameChanged();
    void messageChanged();
    void replaceQuestionChanged();
    void canSubmitChanged();
    void selectedFilesChanged();
    void accepted();

private:
    bool isOpening() const { return m_fileMode != SaveFile; }
    // A folder's row opens it; true when the row holds no file to pick.
    bool openIfFolder(int row);
    // Several files are picked together only when several may be opened.
    void pick(int row, bool picked);
    void relist();
    void setMessage(const QString &message);
    void setReplaceTarget(const QString &path);
    void pickedChanged();
    void submitTyped(const QString &typed);
    void save(const QString &path);
    void accept(const QList<QFileInfo> &files);

    FileMode m_fileMode = OpenFile;
    QString m_folder;
    bool m_isReadable = true;
    OttavFolderListModel m_entries;
    bool m_showHidden = false;
    QStringList m_nameFilters;
    int m_nameFilterIndex = 0;
    QString m_defaultSuffix;
    QString m_fileName;
    QString m_message;
    // The file a save waits to replace.
    QString m_replaceTarget;
    QList<QUrl> m_selectedFiles;
};
