/*
 * Drives a file dialog: the listed folder, the name field, the picks kept in m_entries, and the
 * accepted result. Moving between folders (start, openFolder, goUp, openCrumb) sets m_folder and
 * calls relist(), which applies the chosen name filter and rebuilds m_entries. Taps and picks
 * update the name field through pickedChanged(). submit() resolves a typed name against the folder
 * through submitTyped() and save(), or else takes the picks. A save onto an existing file waits in
 * m_replaceTarget until replace() or keepEditing(), and accept() fills m_selectedFiles before
 * accepted() is emitted.
 */
#include "design/OttavFileDialogModel.h"

#include "platform/PickerFolder.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString &text)
{
    return u"\u201C"_s + text + u"\u201D"_s;
}

// Stores `value` in `member`; whether that changed it.
template <typename T>
bool changes(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

OttavFileDialogModel::OttavFileDialogModel(QObject *parent)
    : QObject(parent)
    , m_folder(PickerFolder::home())
{
    // canSubmit depends on the name field, so each name change also has the view read canSubmit
    // again.
    connect(this, &OttavFileDialogModel::fileNameChanged, this, &OttavFileDialogModel::canSubmitChanged);
}

void OttavFileDialogModel::setFileMode(FileMode mode)
{
    if (changes(m_fileMode, mode))
        Q_EMIT fileModeChanged();
}

QVariantList OttavFileDialogModel::crumbs() const
{
    // The root crumb comes first and is current only for "/" itself; "/usr/share/doc" gives "/",
    // "usr", "share", "doc", with only "doc" current.
    QVariantList crumbs{QVariantMap{{u"title"_s, u"/"_s}, {u"isCurrent"_s, m_folder == u"/"_s}}};
    const QStringList parts = m_folder.split(u'/', Qt::SkipEmptyParts);
    for (int index = 0; index < parts.size(); ++index)
        crumbs.append(QVariantMap{{u"title"_s, parts.at(index)}, {u"isCurrent"_s, index == parts.size() - 1}});
    return crumbs;
}

bool OttavFileDialogModel::canGoUp() const
{
    return !QDir(m_folder).isRoot();
}

void OttavFileDialogModel::setShowHidden(bool show)
{
    if (!changes(m_showHidden, show))
        return;
    Q_EMIT showHiddenChanged();
    relist();
}

void OttavFileDialogModel::setNameFilters(const QStringList &filters)
{
    if (!changes(m_nameFilters, filters))
        return;
    // The new list may be shorter than the old index, so the choice goes back to the first filter.
    m_nameFilterIndex = 0;
    Q_EMIT nameFiltersChanged();
    relist();
}

void OttavFileDialogModel::setNameFilterIndex(int index)
{
    // An index out of range is ignored with no signal; the index and the list share
    // nameFiltersChanged.
    if (index < 0 || index >= m_nameFilters.size() || !changes(m_nameFilterIndex, index))
        return;
    Q_EMIT nameFiltersChanged();
    relist();
}

void OttavFileDialogModel::setDefaultSuffix(const QString &suffix)
{
    if (changes(m_defaultSuffix, suffix))
        Q_EMIT defaultSuffixChanged();
}

void OttavFileDialogModel::setFileName(const QString &name)
{
    if (!changes(m_fileName, name))
        return;
    Q_EMIT fileNameChanged();
    // Editing the name clears the message left by a failed submit.
    setMessage({});
}

QString OttavFileDialogModel::replaceQuestion() const
{
    if (m_replaceTarget.isEmpty())
        return {};
    return u"%1 already exists. Do you want to replace it?"_s.arg(quoted(QFileInfo(m_replaceTarget).fileName()));
}

bool OttavFileDialogModel::canSubmit() const
{
    if (!m_fileName.trimmed().isEmpty())
        return true;
    return isOpening() && !m_entries.pickedEntries().isEmpty();
}

QStringList OttavFileDialogModel::patternsOf(const QString &nameFilter)
{
    // Takes the last parenthesised group at the end: "Text (*.txt *.md)" gives "*.txt *.md", split
    // on spaces into two patterns; "*.log" with no parentheses is one pattern.
    static const QRegularExpression inParentheses(u"\\(([^()]*)\\)\\s*$"_s);
    const QRegularExpressionMatch match = inParentheses.match(nameFilter);
    const QString patterns = match.hasMatch() ? match.captured(1) : nameFilter;
    return patterns.split(u' ', Qt::SkipEmptyParts);
}

void OttavFileDialogModel::start(const QUrl &folder, const QString &fileName)
{
    m_selectedFiles.clear();
    Q_EMIT selectedFilesChanged();
    setReplaceTarget({});
    // A local file URL gives its local path; any other URL passes its path to startFolder, which
    // picks the folder actually listed.
    m_folder = PickerFolder::startFolder(folder.isLocalFile() ? folder.toLocalFile() : folder.path());
    relist();
    setFileName(fileName);
    // setFileName clears the message only when the name changes, so this covers a start with the
    // same name as before.
    setMessage({});
}

void OttavFileDialogModel::openFolder(const QString &path)
{
    m_folder = QDir::cleanPath(path);
    relist();
    // A name typed for saving stays for the new folder; a pick does not.
    if (isOpening())
        setFileName({});
    setMessage({});
}

void OttavFileDialogModel::goUp()
{
    if (canGoUp())
        openFolder(QFileInfo(m_folder).absolutePath());
}

void OttavFileDialogModel::openCrumb(int index)
{
    const QStringList parts = m_folder.split(u'/', Qt::SkipEmptyParts);
    // index counts folders below the root: 0 opens "/", parts.size() opens the current folder
    // again; for "/usr/share", 1 opens "/usr".
    if (index < 0 || index > parts.size())
        return;
    openFolder(u"/"_s + parts.first(index).join(u'/'));
}

void OttavFileDialogModel::tap(int row)
{
    if (!openIfFolder(row))
        pick(row, m_fileMode != OpenFiles || !m_entries.isPicked(row));
}

void OttavFileDialogModel::choose(int row)
{
    if (openIfFolder(row))
        return;
    pick(row, true);
    submit();
}

bool OttavFileDialogModel::openIfFolder(int row)
{
    const QFileInfo *entry = m_entries.entry(row);
    // A row out of range counts as handled, so tap and choose do nothing with it.
    if (!entry)
        return true;
    if (!entry->isDir())
        return false;
    // Listing the folder replaces the rows, `entry` with them.
    openFolder(entry->absoluteFilePath());
    return true;
}

void OttavFileDialogModel::pick(int row, bool picked)
{
    // Picks are cleared before setting so that the single-file modes keep one pick at most.
    if (m_fileMode != OpenFiles)
        m_entries.clearPicks();
    m_entries.setPicked(row, picked);
    pickedChanged();
}

void OttavFileDialogModel::submit()
{
    setMessage({});
    // A typed name comes before the picks, even when a single pick put it there.
    if (!m_fileName.trimmed().isEmpty()) {
        submitTyped(m_fileName);
        return;
    }
    const QList<QFileInfo> picked = m_entries.pickedEntries();
    if (isOpening() && !picked.isEmpty())
        accept(picked);
}

void OttavFileDialogModel::submitTyped(const QString &typed)
{
    const QString path = PickerFolder::resolved(typed, m_folder);
    const QFileInfo target(path);
    // A typed folder is entered, not accepted; when saving the field is cleared, while openFolder
    // has already cleared it when opening.
    if (target.isDir()) {
        openFolder(path);
        if (!isOpening())
            setFileName({});
        return;
    }
    if (isOpening()) {
        // A trailing slash asks for a folder, so a file of that name is not accepted.
        if (target.exists() && !typed.endsWith(u'/'))
            accept({target});
        else
            setMessage(u"%1 doesn\u2019t exist."_s.arg(quoted(typed)));
        return;
    }
    if (typed.endsWith(u'/'))
        setMessage(u"There is no folder %1."_s.arg(quoted(path)));
    else
        save(path);
}

void OttavFileDialogModel::save(const QString &path)
{
    QFileInfo target(path);
    // With suffix "txt", "notes" becomes "notes.txt", while "notes.md" stays as it is.
    if (target.suffix().isEmpty() && !m_defaultSuffix.isEmpty())
        target.setFile(path + u'.' + m_defaultSuffix);
    // The parent folder must exist; "a/b/name" with no folder a/b stops here with a message.
    if (!QFileInfo(target.absolutePath()).isDir()) {
        setMessage(u"There is no folder %1."_s.arg(quoted(target.absolutePath())));
        return;
    }
    // Checked after the suffix is added, so a folder named "notes.txt" is entered when "notes" is
    // typed.
    if (target.isDir()) {
        openFolder(target.absoluteFilePath());
        setFileName({});
        return;
    }
    // An existing file is not taken yet: replaceQuestion becomes non-empty and the save waits for
    // an answer.
    if (target.exists()) {
        setReplaceTarget(target.absoluteFilePath());
        return;
    }
    accept({target});
}

void OttavFileDialogModel::replace()
{
    // Copied before clearing, so the question is gone before accepted() is emitted.
    const QString target = m_replaceTarget;
    setReplaceTarget({});
    if (!target.isEmpty())
        accept({QFileInfo(target)});
}

void OttavFileDialogModel::keepEditing()
{
    setReplaceTarget({});
}

void OttavFileDialogModel::relist()
{
    // No filters gives no patterns, which list() turns into every file.
    const QStringList patterns = m_nameFilters.isEmpty() ? QStringList()
                                                         : patternsOf(m_nameFilters.value(m_nameFilterIndex));
    // list() also drops the picks, which can change canSubmit.
    m_isReadable = m_entries.list(m_folder, m_showHidden, patterns);
    Q_EMIT folderChanged();
    Q_EMIT canSubmitChanged();
}

void OttavFileDialogModel::setMessage(const QString &message)
{
    if (changes(m_message, message))
        Q_EMIT messageChanged();
}

void OttavFileDialogModel::setReplaceTarget(const QString &path)
{
    if (changes(m_replaceTarget, path))
        Q_EMIT replaceQuestionChanged();
}

void OttavFileDialogModel::pickedChanged()
{
    // The field names the one file picked; with several it stays empty, and
    // Open takes them all.
    const QList<QFileInfo> picked = m_entries.pickedEntries();
    setFileName(picked.size() == 1 ? picked.first().fileName() : QString());
    Q_EMIT canSubmitChanged();
}

void OttavFileDialogModel::accept(const QList<QFileInfo> &files)
{
    // Any earlier result is replaced; selectedFilesChanged comes before accepted(), so handlers
    // read the new files.
    m_selectedFiles.clear();
    for (const QFileInfo &file : files)
        m_selectedFiles.append(QUrl::fromLocalFile(file.absoluteFilePath()));
    Q_EMIT selectedFilesChanged();
    Q_EMIT accepted();
}
