/*
 * Shows an SFTPListing as list rows. A new listing of the same folder becomes row removals,
 * insertions and data changes rather than a reset. While change runs, m_leaving and m_missing let
 * rowCount and entryAt answer for each state the view sees between a begin and an end call. First
 * comes the old listing minus the runs already removed, then the new listing minus the runs not
 * yet inserted.
 */
#include "sftp/SFTPFileListModel.h"

#include "ssh/SFTPPath.h"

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
    if (parent.isValid())
        return 0;
    qsizetype missing = 0;
    for (const Rows &rows : m_missing)
        missing += rows.count;
    // The rows shown are the listing in use minus the runs in m_missing; outside a change
    // m_missing is empty, so this is the listing's size.
    return int((m_leaving ? m_leaving->size() : m_entries.size()) - missing);
}

QVariant SFTPFileListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SFTPEntry entry = entryAt(index.row());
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
    if (entries.folder() == m_entries.folder()) {
        change(entries);
        return;
    }
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

void SFTPFileListModel::change(const SFTPListing &entries)
{
    const SFTPListingChange change = SFTPListingChange::between(m_entries, entries);
    // m_entries already holds the new listing, but while m_leaving is set the rows are read from
    // the one before.
    const SFTPListing before = std::exchange(m_entries, entries);
    // The runs go from the last, so that each one's indexes are still its
    // rows; those gone are missing from the earlier listing meanwhile.
    m_leaving = before;
    for (auto rows = change.removed.crbegin(); rows != change.removed.crend(); ++rows) {
        beginRemoveRows({}, int(rows->first), int(rows->first + rows->count) - 1);
        // The runs are taken from the last, so inserting each at the front keeps m_missing
        // ascending; after endRemoveRows that run no longer counts as shown.
        m_missing.insert(m_missing.begin(), *rows);
        endRemoveRows();
    }
    m_leaving.reset();
    // The runs come from the first, so that each one's indexes are already
    // its rows; those still to come are missing from the new listing.
    m_missing = change.inserted;
    // Erasing the front run before endInsertRows makes rowCount grow by exactly that run's count,
    // as the view expects.
    while (!m_missing.empty()) {
        const Rows rows = m_missing.front();
        beginInsertRows({}, int(rows.first), int(rows.first + rows.count) - 1);
        m_missing.erase(m_missing.begin());
        endInsertRows();
    }
    announceChangedRows(before, change);
}

void SFTPFileListModel::announceChangedRows(const SFTPListing &before, const SFTPListingChange &change)
{
    // The rows that stay are, in order, those of the earlier listing that
    // did not go and those of the new one that did not come.
    auto removed = change.removed.cbegin();
    auto inserted = change.inserted.cbegin();
    // The first row of the run of changed rows under way; -1 for none.
    qsizetype runStart = -1;
    const auto endRun = [&](qsizetype end) {
        if (runStart >= 0)
            Q_EMIT dataChanged(index(int(runStart)), index(int(end) - 1));
        runStart = -1;
    };
    qsizetype earlier = 0;
    qsizetype later = 0;
    // Walks the new listing with later and the old one with earlier in step. Inserted runs are
    // skipped on the new side and removed runs on the old side, so both point at the same staying
    // row.
    while (later < m_entries.size()) {
        if (inserted != change.inserted.cend() && later == inserted->first) {
            endRun(later);
            later += inserted++->count;
            continue;
        }
        if (removed != change.removed.cend() && earlier == removed->first)
            earlier += removed++->count;
        // An unchanged staying row closes any open run, and a changed one opens a run if none is
        // open. For example, rows 2 and 3 changed with row 4 the same give one dataChanged for
        // rows 2 to 3.
        if (before.sameEntry(earlier, m_entries, later))
            endRun(later);
        else if (runStart < 0)
            runStart = later;
        ++earlier;
        ++later;
    }
    endRun(later);
}

SFTPEntry SFTPFileListModel::entryAt(int row) const
{
    if (m_leaving)
        return m_leaving->at(indexOf(row, m_missing));
    return m_entries.at(indexOf(row, m_missing));
}

qsizetype SFTPFileListModel::indexOf(int row, const std::vector<Rows> &missing)
{
    // Each missing run that starts at or before the index reached so far pushes the index past it.
    // For example, with missing runs {1,2} and {5,1}, row 3 becomes 5 after the first run, then 6
    // after the second.
    qsizetype index = row;
    for (const Rows &rows : missing) {
        if (rows.first > index)
            break;
        index += rows.count;
    }
    return index;
}

std::optional<SFTPEntry> SFTPFileListModel::entry(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    return entryAt(row);
}

int SFTPFileListModel::rowOf(const QByteArray &pathBytes) const
{
    // While a change is under way, row numbers do not yet match m_entries, so no row is reported;
    // a path in another folder has none either.
    if (!m_missing.empty() || SFTPPath::folder(pathBytes) != m_entries.folder())
        return -1;
    const QByteArray name = SFTPPath::lastComponent(pathBytes);
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries.nameAt(row) == name)
            return int(row);
    }
    return -1;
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
    // Only the low nine permission bits are shown, so 0100644 prints as 644.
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
