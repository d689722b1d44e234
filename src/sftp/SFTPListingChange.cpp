/*
 * Finds the rows that go and come between two listings of one folder. It trims the rows both share
 * at the start and the end, then matches the middle by name and kind through a hash. When that
 * stretch is too large or out of order, the whole stretch is replaced instead.
 */
#include "sftp/SFTPListingChange.h"

#include "ssh/SFTPListing.h"

#include <QByteArray>
#include <QHash>

namespace {

using Rows = SFTPListingChange::Rows;

// Adds the row to the runs, joining it to the last run where it follows it.
void add(std::vector<Rows> &runs, qsizetype row)
{
    if (!runs.empty() && runs.back().first + runs.back().count == row)
        ++runs.back().count;
    else
        runs.push_back({row, 1});
}

// A row's identity within its folder: its name, and whether it is a folder
// (which places it among the folders).
QByteArray key(const SFTPListing &listing, qsizetype index)
{
    // The trailing slash or NUL keeps a folder and a file of the same name apart.
    return listing.nameAt(index).toByteArray() + (listing.isDirectoryAt(index) ? '/' : '\0');
}

} // namespace

bool SFTPListingChange::sameRow(const SFTPListing &listing, qsizetype index, const SFTPListing &other,
                                qsizetype otherIndex)
{
    return listing.isDirectoryAt(index) == other.isDirectoryAt(otherIndex)
        && listing.nameAt(index) == other.nameAt(otherIndex);
}

SFTPListingChange SFTPListingChange::between(const SFTPListing &before, const SFTPListing &after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && sameRow(before, start, after, start))
        ++start;
    qsizetype end = 0;
    // Bounded by shorter minus start, so the end match never overlaps the start match. For a,b,c
    // then a,c, start is 1 and end is 1, removing row 1.
    while (end < shorter - start && sameRow(before, before.size() - 1 - end, after, after.size() - 1 - end))
        ++end;
    const qsizetype beforeEnd = before.size() - end;
    const qsizetype afterEnd = after.size() - end;

    SFTPListingChange change;
    const auto wholeStretch = [&] {
        change = {};
        if (beforeEnd > start)
            change.removed.push_back({start, beforeEnd - start});
        if (afterEnd > start)
            change.inserted.push_back({start, afterEnd - start});
        return change;
    };
    if (beforeEnd - start > fineRows || afterEnd - start > fineRows)
        return wholeStretch();

    QHash<QByteArray, qsizetype> later;
    for (qsizetype index = start; index < afterEnd; ++index)
        later.insert(key(after, index), index);
    std::vector<bool> stays(size_t(afterEnd - start), false);
    qsizetype lastKept = start - 1;
    for (qsizetype index = start; index < beforeEnd; ++index) {
        const auto found = later.constFind(key(before, index));
        if (found == later.cend()) {
            add(change.removed, index);
            continue;
        }
        // A match at or before the last kept row means the order changed, or that a name repeats;
        // the hash keeps only the later index for a repeated name.
        if (*found <= lastKept)
            return wholeStretch();
        lastKept = *found;
        stays[size_t(*found - start)] = true;
    }
    // Rows of the new stretch that no earlier row matched are the inserted ones.
    for (qsizetype index = start; index < afterEnd; ++index) {
        if (!stays[size_t(index - start)])
            add(change.inserted, index);
    }
    return change;
}
