#pragma once

#include "ssh/SFTPEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSharedData>
#include <QSharedDataPointer>

#include <cstddef>
#include <iterator>
#include <limits>
#include <vector>

// The entries of one remote folder, kept compactly: the folder's path once,
// the names' bytes back to back, and a record of 24 bytes per entry. An
// SFTPEntry is made only for the entry asked for, so a listing costs little
// more than its names. Implicitly shared: copies are cheap.
//
// A listing holds at most maximumEntries entries whose names take at most
// maximumNameBytes bytes together, none longer than maximumNameLength; it
// stops at the first name that would pass a bound (what the server sends
// from there on is not kept), and limitReached() says which bound stopped
// it.
class SFTPListing
{
public:
    static constexpr qsizetype maximumEntries = 1'000'000;
    static constexpr qsizetype maximumNameBytes = 64 * 1024 * 1024;
    // No file system takes a longer name: most stop at 255 bytes, NTFS's
    // 255 UTF-16 units take at most 765 bytes of UTF-8, and the longest
    // known (Reiser4) stops at 3,976. A longer name is not a file's but a
    // server's attempt to stall whatever lays it out.
    static constexpr qsizetype maximumNameLength = 4096;
    // A folder with a longer path is not listed: OpenSSH's server resolves
    // no path beyond the system's PATH_MAX (4,096 bytes on Linux), and
    // 4,096 UTF-16 units of a Windows path take at most 12 KiB of UTF-8.
    static constexpr qsizetype maximumFolderLength = 16 * 1024;

    enum class Limit {
        None,
        Entries,
        NameBytes,
        NameLength,
    };

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SFTPEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = SFTPEntry;

        const_iterator() = default;
        SFTPEntry operator*() const { return m_listing->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        friend class SFTPListing;
        const_iterator(const SFTPListing *listing, qsizetype index)
            : m_listing(listing)
            , m_index(index)
        {
        }

        const SFTPListing *m_listing = nullptr;
        qsizetype m_index = 0;
    };

    // An empty listing of no folder.
    SFTPListing();
    // An empty listing of `folder`, whose entries' paths are built on it.
    explicit SFTPListing(QByteArray folder);

    // Adds the name with the kind, size, permissions and date of
    // `attributes` (whose name and paths are not read); the date is kept in
    // whole seconds from 1970 to 2106, as SFTP version 3 carries it. False,
    // with nothing added, when the name would pass a bound; limitReached()
    // then says which.
    bool append(QByteArrayView name, const SFTPEntry &attributes);
    // Folders first, then names by the locale's case-insensitive comparison;
    // equal entries keep their order. Takes about 6 bytes an entry while it
    // runs, beyond a few megabytes.
    void sortForDisplay();

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    SFTPEntry at(qsizetype index) const;
    SFTPEntry operator[](qsizetype index) const { return at(index); }
    // The entry's name as the server sent it, without making an entry.
    QByteArrayView nameAt(qsizetype index) const;
    bool isDirectoryAt(qsizetype index) const { return isDirectory(quint32(index)); }
    // Whether the entry is `other`'s entry at `otherIndex` in every field
    // it keeps (name, kind, size, permissions, date).
    bool sameEntry(qsizetype index, const SFTPListing &other, qsizetype otherIndex) const;
    const QByteArray &folder() const;
    Limit limitReached() const;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Record
    {
        quint64 size = 0;
        quint32 nameOffset = 0;
        quint32 permissions = 0;
        // Seconds since 1970.
        quint32 modificationTime = 0;
        quint16 nameSize = 0;
        quint8 flags = 0;
    };
    static_assert(sizeof(Record) == 24);
    static_assert(maximumNameBytes <= std::numeric_limits<quint32>::max()
                  && maximumNameLength <= std::numeric_limits<quint16>::max());
    struct Data : QSharedData
    {
        QByteArray folder;
        QByteArray names;
        std::vector<Record> records;
        Limit limit = Limit::None;
    };

    QByteArrayView nameOf(const Record &record) const;
    QString displayNameOf(quint32 index) const;
    bool isDirectory(quint32 index) const;
    // Sorts each run of `order` (a run is a few tens of thousands of
    // entries) by collation keys made for that run only.
    void sortRuns(std::vector<quint32> &order) const;
    // Merges the sorted runs by comparing names themselves.
    void mergeRuns(std::vector<quint32> &order) const;
    // Puts the records in `order` in place; leaves `order` the identity.
    void reorderRecords(std::vector<quint32> &order);

    QSharedDataPointer<Data> d;
};
