#include "sftp/SFTPFileListModel.h"

#include <QLocale>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

SFTPFileListModel::SFTPFileListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SFTPFileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SFTPFileListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SFTPEntry entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return entry.name;
    case PathRole:
        return entry.path;
    case IsDirectoryRole:
        return entry.isDirectory;
    case IsSymlinkRole:
        return entry.isSymlink;
    case SymbolRole:
        return rowSymbol(entry);
    case DetailTextRole:
        return entryDetailText(entry);
    default:
        return {};
    }
}

QHash<int, QByteArray> SFTPFileListModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {PathRole, "path"},
        {IsDirectoryRole, "isDirectory"},
        {IsSymlinkRole, "isSymlink"},
        {SymbolRole, "symbol"},
        {DetailTextRole, "detailText"},
    };
}

void SFTPFileListModel::setEntries(const SFTPListing &entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

std::optional<SFTPEntry> SFTPFileListModel::entry(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return std::nullopt;
    return m_entries.at(row);
}

QString SFTPFileListModel::entryDetailText(const SFTPEntry &entry)
{
    QStringList parts;
    if (!entry.isDirectory) {
        if (entry.size) {
            // The formatter counts in signed bytes; larger sizes show as the
            // largest it takes.
            constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
            parts.append(QLocale().formattedDataSize(qint64(std::min(*entry.size, largest)), 1,
                                                     QLocale::DataSizeSIFormat));
        } else {
            parts.append(u"\u2014"_s);
        }
    }
    if (entry.modificationDate)
        parts.append(QLocale().toString(entry.modificationDate->toLocalTime(), QLocale::ShortFormat));
    if (entry.permissions)
        parts.append(QString::number(*entry.permissions & 0777, 8));
    return parts.join(u" \u00B7 "_s);
}

QString SFTPFileListModel::rowSymbol(const SFTPEntry &entry)
{
    if (entry.isSymlink)
        return u"link"_s;
    return entry.isDirectory ? u"folder.fill"_s : u"doc.text"_s;
}
