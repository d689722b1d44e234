#include "ssh/SFTPListing.h"

#include "common/LocalizedSortKey.h"
#include "ssh/SFTPPath.h"

#include <algorithm>
#include <numeric>

namespace {

enum Flag : quint8 {
    IsDirectory = 0x01,
    IsSymlink = 0x02,
    HasSize = 0x04,
    HasPermissions = 0x08,
    HasModificationTime = 0x10,
};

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
        record.modificationTime = attributes.modificationDate->toSecsSinceEpoch();
    }
    d->names.append(name);
    d->records.push_back(record);
    return true;
}

void SFTPListing::sortForDisplay()
{
    Data &data = *d;
    // One key per name, made once: comparing the names themselves would
    // convert and collate each of them at every comparison.
    std::vector<LocalizedSortKey> keys;
    keys.reserve(data.records.size());
    for (const Record &record : data.records)
        keys.emplace_back(QString::fromUtf8(nameOf(record)));
    std::vector<quint32> order(data.records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const bool aIsDirectory = data.records[a].flags & IsDirectory;
        if (aIsDirectory != bool(data.records[b].flags & IsDirectory))
            return aIsDirectory;
        return keys[a].compare(keys[b]) < 0;
    });
    std::vector<Record> sorted;
    sorted.reserve(order.size());
    for (const quint32 index : order)
        sorted.push_back(data.records[index]);
    data.records = std::move(sorted);
    // Nothing is added once the listing is sorted: the room kept for
    // growing goes.
    data.names.squeeze();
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
