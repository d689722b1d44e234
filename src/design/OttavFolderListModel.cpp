/*
 * Holds one folder's entries as QFileInfo rows next to a list of pick flags. list() rebuilds both
 * together inside a model reset, so their sizes match. data() works out each role from the row's
 * QFileInfo, with DisplayRole giving the same text as the name. entry(), isPicked() and
 * setPicked() ignore rows out of range, and setPicked reports only the IsPicked role as changed.
 */
#include "design/OttavFolderListModel.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

using namespace Qt::StringLiterals;

OttavFolderListModel::OttavFolderListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int OttavFolderListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant OttavFolderListModel::data(const QModelIndex &index, int role) const
{
    // Indexes from another model or out of range are turned away, so the at() calls below stay in
    // bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QFileInfo &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return entry.fileName();
    case PathRole:
        return entry.absoluteFilePath();
    case IsDirectoryRole:
        return entry.isDir();
    case SymbolRole:
        return entry.isDir() ? u"folder.fill"_s : u"doc.text"_s;
    case DetailTextRole:
        return detailText(entry);
    case IsPickedRole:
        return m_picked.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> OttavFolderListModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {PathRole, "path"},
        {IsDirectoryRole, "isDirectory"},
        {SymbolRole, "symbol"},
        {DetailTextRole, "detailText"},
        {IsPickedRole, "isPicked"},
    };
}

bool OttavFolderListModel::list(const QString &folder, bool showHidden, const QStringList &namePatterns)
{
    const QDir dir(folder);
    // AllDirs keeps the folders whatever the patterns say.
    QDir::Filters filters = QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot;
    if (showHidden)
        filters |= QDir::Hidden;
    // With no patterns given, "*" is passed and every file is listed.
    const QStringList patterns = namePatterns.isEmpty() ? QStringList{u"*"_s} : namePatterns;
    beginResetModel();
    m_entries = dir.entryInfoList(patterns, filters, QDir::DirsFirst | QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    // The flags are rebuilt inside the reset, so a view never sees flags from the folder before.
    m_picked = QList<bool>(m_entries.size(), false);
    endResetModel();
    // Reported apart from the rows, since an unreadable folder and an empty one both list no rows.
    return dir.isReadable();
}

const QFileInfo *OttavFolderListModel::entry(int row) const
{
    return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
}

int OttavFolderListModel::rowOfName(const QString &name) const
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).fileName() == name)
            return row;
    }
    // -1 when no entry has exactly that name, case included.
    return -1;
}

bool OttavFolderListModel::isPicked(int row) const
{
    return row >= 0 && row < m_picked.size() && m_picked.at(row);
}

void OttavFolderListModel::setPicked(int row, bool picked)
{
    // A row out of range or already in that state emits nothing.
    if (row < 0 || row >= m_picked.size() || m_picked.at(row) == picked)
        return;
    m_picked[row] = picked;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {IsPickedRole});
}

void OttavFolderListModel::clearPicks()
{
    // Runs through setPicked so that each row that was picked emits its own dataChanged, while the
    // others emit nothing.
    for (int row = 0; row < m_picked.size(); ++row)
        setPicked(row, false);
}

QList<QFileInfo> OttavFolderListModel::pickedEntries() const
{
    QList<QFileInfo> picked;
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_picked.at(row))
            picked.append(m_entries.at(row));
    }
    return picked;
}

QString OttavFolderListModel::detailText(const QFileInfo &entry)
{
    QStringList parts;
    // A 1,500-byte file gives "1.5 kB" and then the time. Folders show only the time, and an
    // invalid time leaves only the size, or an empty text for a folder.
    if (!entry.isDir())
        parts.append(QLocale().formattedDataSize(entry.size(), 1, QLocale::DataSizeSIFormat));
    const QDateTime modified = entry.lastModified();
    if (modified.isValid())
        parts.append(QLocale().toString(modified, QLocale::ShortFormat));
    return parts.join(u" \u00B7 "_s);
}
