#include "ssh/SFTPListing.h"

#include "common/LocalizedSortKey.h"
#include "common/TextFolding.h"
#include "ssh/SFTPPath.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

enum Flag : quint8 {
    IsDirectory = 0x01,
    IsSymlink = 0x02,
    HasSize = 0x04,
    HasPermissions = 0x08,
    HasModificationTime = 0x10,
};

// Entries sorted by collation keys at a time. A key takes about a hundred
// bytes (more than an entry of the listing does), so keys for a whole large
// folder would take several times the listing itself, and the memory they
// leave behind stays with the process; runs of this size keep them to a few
// megabytes, and sort faster than one run, their keys staying in the cache.
constexpr size_t entriesPerRun = 65536;

} // namespace

SFTPListing::SFTPListing()
    : d(new Data)
{
}

SFTPListing::SFTPListing(QByteArray folder)
    : d(new Data)
{
    d->folder = std::move(folder);
}

bool SFTPListing::append(QByteArrayView name, const SFTPEntry &attributes)
{
    if (qsizetype(d->records.size()) >= maximumEntries) {
        d->limit = Limit::Entries;
        return false;
    }
    if (name.size() > maximumNameLength) {
        d->limit = Limit::NameLength;
        return false;
    }
    if (name.size() > maximumNameBytes - d->names.size()) {
        d->limit = Limit::NameBytes;
        return false;
    }
    Record record;
    record.nameOffset = quint32(d->names.size());
    record.nameSize = quint32(name.size());
    record.flags = (attributes.isDirectory ? IsDirectory : 0) | (attributes.isSymlink ? IsSymlink : 0);
    if (attributes.size) {
        record.flags |= HasSize;
        record.size = *attributes.size;
    }
    if (attributes.permissions) {
        record.flags |= HasPermissions;
        record.permissions = *attributes.permissions;
    }
    if (attributes.modificationDate) {
        record.flags |= HasModificationTime;
        record.modificationTime = quint32(std::clamp<qint64>(attributes.modificationDate->toSecsSinceEpoch(), 0,
                                                             std::numeric_limits<quint32>::max()));
    }
    d->names.append(name);
    d->records.push_back(record);
    return true;
}

void SFTPListing::sortForDisplay()
{
    std::vector<quint32> order(d->records.size());
    std::iota(order.begin(), order.end(), 0);
    sortRuns(order);
    mergeRuns(order);
    reorderRecords(order);
    // Nothing is added once the listing is sorted: the room kept for
    // growing goes.
    d->names.squeeze();
    d->records.shrink_to_fit();
}

qsizetype SFTPListing::size() const
{
    return qsizetype(d->records.size());
}

SFTPEntry SFTPListing::at(qsizetype index) const
{
    const Record &record = d->records.at(size_t(index));
    const QByteArrayView name = nameOf(record);
    SFTPEntry entry;
    entry.name = QString::fromUtf8(name);
    entry.pathBytes = SFTPPath::child(d->folder, name.toByteArray());
    entry.path = QString::fromUtf8(entry.pathBytes);
    entry.isDirectory = record.flags & IsDirectory;
    entry.isSymlink = record.flags & IsSymlink;
    if (record.flags & HasSize)
        entry.size = record.size;
    if (record.flags & HasPermissions)
        entry.permissions = record.permissions;
    if (record.flags & HasModificationTime)
        entry.modificationDate = QDateTime::fromSecsSinceEpoch(record.modificationTime, Qt::UTC);
    return entry;
}

QByteArrayView SFTPListing::nameAt(qsizetype index) const
{
    return nameOf(d->records.at(size_t(index)));
}

bool SFTPListing::sameEntry(qsizetype index, const SFTPListing &other, qsizetype otherIndex) const
{
    const Record &mine = d->records.at(size_t(index));
    const Record &theirs = other.d->records.at(size_t(otherIndex));
    return mine.flags == theirs.flags && mine.size == theirs.size && mine.permissions == theirs.permissions
        && mine.modificationTime == theirs.modificationTime && nameOf(mine) == other.nameOf(theirs);
}

const QByteArray &SFTPListing::folder() const
{
    return d->folder;
}

SFTPListing::Limit SFTPListing::limitReached() const
{
    return d->limit;
}

QByteArrayView SFTPListing::nameOf(const Record &record) const
{
    return QByteArrayView(d->names).sliced(record.nameOffset, record.nameSize);
}

QString SFTPListing::displayNameOf(quint32 index) const
{
    return QString::fromUtf8(nameOf(d->records[index]));
}

bool SFTPListing::isDirectory(quint32 index) const
{
    return d->records[index].flags & IsDirectory;
}

void SFTPListing::sortRuns(std::vector<quint32> &order) const
{
    for (size_t begin = 0; begin < order.size(); begin += entriesPerRun) {
        const size_t end = std::min(order.size(), begin + entriesPerRun);
        std::vector<LocalizedSortKey> keys;
        keys.reserve(end - begin);
        for (size_t index = begin; index < end; ++index)
            keys.emplace_back(displayNameOf(quint32(index)));
        std::stable_sort(order.begin() + qsizetype(begin), order.begin() + qsizetype(end),
                         [&](quint32 a, quint32 b) {
                             if (isDirectory(a) != isDirectory(b))
                                 return isDirectory(a);
                             return keys[a - begin].compare(keys[b - begin]) < 0;
                         });
    }
}

void SFTPListing::mergeRuns(std::vector<quint32> &order) const
{
    // The keys' order is the comparison's (see LocalizedSortKey), so runs
    // sorted by keys merge by it.
    const auto comesFirst = [this](quint32 a, quint32 b) {
        if (isDirectory(a) != isDirectory(b))
            return isDirectory(a);
        return TextFolding::compareLocalizedCaseInsensitive(displayNameOf(a), displayNameOf(b)) < 0;
    };
    const auto at = [&order](size_t position) { return order.begin() + qsizetype(std::min(position, order.size())); };
    for (size_t width = entriesPerRun; width < order.size(); width *= 2) {
        for (size_t begin = 0; begin + width < order.size(); begin += 2 * width)
            std::inplace_merge(at(begin), at(begin + width), at(begin + 2 * width), comesFirst);
    }
}

void SFTPListing::reorderRecords(std::vector<quint32> &order)
{
    std::vector<Record> &records = d->records;
    // Each cycle of the permutation in turn: the record that belongs at a
    // place moves there, and the place is marked done.
    for (quint32 start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        const Record held = records[start];
        quint32 place = start;
        while (order[place] != start) {
            const quint32 from = order[place];
            records[place] = records[from];
            order[place] = place;
            place = from;
        }
        records[place] = held;
        order[place] = place;
    }
}
