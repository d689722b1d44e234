/*
 * Tests the listing side of SFTP without a server. It covers how an entry's kind is read from
 * permission type bits or a long name, and how SFTPListing joins raw name bytes onto its folder,
 * sorts them for display stably and stops at its bounds. It also covers the byte-level path
 * helpers and how a remote name is turned into a file name that stays inside a local folder.
 */
#include "common/TextFolding.h"
#include "ssh/SFTPEntry.h"
#include "ssh/SFTPListing.h"
#include "ssh/SFTPLocalFileName.h"
#include "ssh/SFTPPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

TEST(SFTPEntry, KindComesFromTheTypeBitsOrElseTheLongName)
{
    struct Case
    {
        std::optional<quint32> permissions;
        QString longName;
        bool isDirectory;
        bool isSymlink;
    };
    // When the permissions are present and hold type bits, those bits decide. So 0040755 is a
    // folder and 0120777 is a symlink, 0100644 is a plain file despite a long name starting with
    // d, and 0060644 is neither. With no permissions, or permissions without type bits (0000644),
    // the first non-blank character of the long name decides: an uppercase D does not count, and a
    // blank or empty long name gives neither.
    const Case cases[] = {
        {0040755, u"-rw-r--r-- looks like a file"_s, true, false},
        {0120777, u"drwxr-xr-x looks like a folder"_s, false, true},
        {0100644, u"drwxr-xr-x"_s, false, false},
        {0060644, {}, false, false},
        {std::nullopt, u"  \tdrwxr-xr-x 2 root root"_s, true, false},
        {0000644, u"lrwxrwxrwx 1 root root"_s, false, true},
        {std::nullopt, u"Drwxr-xr-x"_s, false, false},
        {std::nullopt, u"   "_s, false, false},
        {std::nullopt, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.longName.toStdString());
        const auto kind = SFTPEntry::kindOf(c.permissions, c.longName);
        EXPECT_EQ(kind.isDirectory, c.isDirectory);
        EXPECT_EQ(kind.isSymlink, c.isSymlink);
    }
}

TEST(SFTPListing, DisplayOrderPutsFoldersFirstAndKeepsTies)
{
    SFTPListing listing("/srv");
    const auto add = [&](const char *name, bool isDirectory) {
        SFTPEntry attributes;
        attributes.isDirectory = isDirectory;
        ASSERT_TRUE(listing.append(name, attributes));
    };
    add("cherry", false);
    add("b", true);
    add("Banana", false);
    add("apple", false);
    add("A", true);
    add("a", true);
    // Folders come first and names compare without case, so A and a tie. They then keep the order
    // they were appended in, so A stays ahead of a.
    listing.sortForDisplay();
    QStringList names;
    for (const SFTPEntry &entry : listing)
        names.append(entry.name);
    EXPECT_EQ(names, QStringList({u"A"_s, u"a"_s, u"b"_s, u"apple"_s, u"Banana"_s, u"cherry"_s}));
}

TEST(SFTPListing, LargeListingsComeInTheOrderOfTheComparisonItself)
{
    // Far more entries than are sorted in one run, so that runs are merged;
    // names that differ only in case compare equal, and each entry's size
    // is its place in the server's order.
    constexpr int count = 200'003;
    // Seven stems with suffixes 0 to 2999 give at most 21000 distinct names for 200003 entries, so
    // exact duplicates and case-only ties are frequent.
    const QStringList stems = {u"alpha"_s, u"Alpha"_s, u"éclair"_s, u"Eclair"_s, u"zeta"_s, u"_tmp"_s, u"10"_s};
    // A fixed seed makes the listing the same on every run.
    QRandomGenerator random(42);
    SFTPListing listing("/");
    for (int place = 0; place < count; ++place) {
        SFTPEntry attributes;
        attributes.isDirectory = random.bounded(10) == 0;
        attributes.size = quint64(place);
        const QString name = stems.at(random.bounded(int(stems.size()))) + QString::number(random.bounded(3000));
        ASSERT_TRUE(listing.append(name.toUtf8(), attributes));
    }
    listing.sortForDisplay();

    ASSERT_EQ(listing.size(), count);
    std::vector<bool> seen(count);
    int misplaced = 0;
    // The place stored in size indexes seen, so an entry lost or duplicated by the merge leaves a
    // slot false.
    SFTPEntry previous = listing.at(0);
    seen[*previous.size] = true;
    for (qsizetype index = 1; index < listing.size(); ++index) {
        const SFTPEntry entry = listing.at(index);
        seen[*entry.size] = true;
        // Mirrors the display rule: a folder before a file gives -1, a file before a folder gives
        // 1, and otherwise the localized case-insensitive comparison decides.
        const int order = previous.isDirectory != entry.isDirectory
            ? (previous.isDirectory ? -1 : 1)
            : TextFolding::compareLocalizedCaseInsensitive(previous.name, entry.name);
        // An entry is misplaced if it sorts after its successor, or if it ties with it but was
        // appended later, which would break stability.
        if (order > 0 || (order == 0 && *previous.size > *entry.size))
            ++misplaced;
        previous = entry;
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), count) << "every entry once";
}

TEST(SFTPListing, EntriesComeBackWithTheirPathsAndAttributes)
{
    SFTPListing root("/");
    SFTPEntry attributes;
    attributes.isSymlink = true;
    attributes.size = 7;
    attributes.permissions = 0120777;
    attributes.modificationDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // A lone 0xE9 byte is not valid UTF-8. So name and path hold decoded text, while pathBytes
    // must keep the raw byte for requests back to the server.
    ASSERT_TRUE(root.append("caf\xe9", attributes));
    const SFTPEntry entry = root.at(0);
    EXPECT_EQ(entry.pathBytes, QByteArray("/caf\xe9")) << "the server's bytes, one slash after the root";
    EXPECT_EQ(entry.name, QString::fromUtf8("caf\xe9"));
    EXPECT_EQ(entry.path, QString::fromUtf8("/caf\xe9"));
    EXPECT_FALSE(entry.isDirectory);
    EXPECT_TRUE(entry.isSymlink);
    EXPECT_EQ(entry.size, quint64(7));
    EXPECT_EQ(entry.permissions, 0120777u);
    EXPECT_EQ(entry.modificationDate, attributes.modificationDate);

    SFTPListing nested("/srv/data");
    // A default entry carries no size, permissions or date, and these stay absent rather than
    // becoming zero.
    ASSERT_TRUE(nested.append("x", SFTPEntry{}));
    const SFTPEntry bare = nested.at(0);
    EXPECT_EQ(bare.pathBytes, QByteArray("/srv/data/x"));
    EXPECT_EQ(bare.size, std::nullopt);
    EXPECT_EQ(bare.permissions, std::nullopt);
    EXPECT_EQ(bare.modificationDate, std::nullopt);
}

TEST(SFTPListing, StopsAtEitherBoundAndSaysWhich)
{
    struct Case
    {
        const char *what;
        qsizetype nameSize;
        qsizetype fitting;
        SFTPListing::Limit limit;
    };
    // In each case fitting is exactly what the bound allows. For the longest names,
    // maximumNameBytes / maximumNameLength (rounded down) fit, and one more would exceed the byte
    // total. A name one byte over the length bound fits zero times.
    const Case cases[] = {
        {"many short names", 1, SFTPListing::maximumEntries, SFTPListing::Limit::Entries},
        {"the longest names", SFTPListing::maximumNameLength, SFTPListing::maximumNameBytes / SFTPListing::maximumNameLength,
         SFTPListing::Limit::NameBytes},
        {"a name longer than any file system takes", SFTPListing::maximumNameLength + 1, 0,
         SFTPListing::Limit::NameLength},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SFTPListing listing("/");
        const QByteArray name(c.nameSize, 'n');
        for (qsizetype added = 0; added < c.fitting; ++added)
            ASSERT_TRUE(listing.append(name, SFTPEntry{}));
        EXPECT_EQ(listing.limitReached(), SFTPListing::Limit::None) << "exactly at the bound is whole";
        // The refused append adds nothing and records which bound stopped it.
        EXPECT_FALSE(listing.append(name, SFTPEntry{}));
        EXPECT_EQ(listing.size(), c.fitting);
        EXPECT_EQ(listing.limitReached(), c.limit);
    }
}

TEST(SFTPEntry, EqualityAndHashCoverEveryField)
{
    // Aggregate order is name, path, pathBytes, isDirectory, isSymlink, size, permissions,
    // modificationDate. Each change below touches a single field.
    const SFTPEntry base{u"n"_s, u"/n"_s, "/n", false, false, 1, 0644, QDateTime::fromSecsSinceEpoch(5, Qt::UTC)};
    SFTPEntry other = base;
    EXPECT_EQ(base, other);
    EXPECT_EQ(qHash(base), qHash(other));
    // An absent size must differ from size 1.
    other.size = std::nullopt;
    EXPECT_NE(base, other);
    other = base;
    // Only the bytes change here, while name and path stay the same, so equality has to compare
    // pathBytes itself.
    other.pathBytes = "/\xe9";
    EXPECT_NE(base, other);
    other = base;
    other.modificationDate = QDateTime::fromSecsSinceEpoch(6, Qt::UTC);
    EXPECT_NE(base, other);
}

TEST(SFTPPath, LastComponentNamesWhatAStatReports)
{
    // The root and a run of slashes name the root itself, and a trailing slash is dropped before
    // the last part is taken. A path without a slash is its own name, and bytes that are not UTF-8
    // come back untouched.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"/", "/"},           {"//", "/"},   {"/tmp/file.txt", "file.txt"},
        {"/tmp/folder/", "folder"}, {"relative", "relative"}, {"", ""}, {"/tmp/caf\xe9/\xff\xfe", "\xff\xfe"},
    };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(SFTPPath::lastComponent(path), name) << path.toStdString();
}

TEST(SFTPPath, ChildKeepsOneSlashAndTheBytes)
{
    // Joining onto the root adds no second slash, and neither part is re-encoded.
    EXPECT_EQ(SFTPPath::child("/", "\xe9"), "/\xe9");
    EXPECT_EQ(SFTPPath::child("/srv/d\xe9p\xf4t", "caf\xc3\xa9"), "/srv/d\xe9p\xf4t/caf\xc3\xa9");
}

TEST(SFTPLocalFileName, RemoteNamesNeverLeaveTheirFolder)
{
    // Separators, NUL, C0 controls, DEL and C1 controls each become one underscore. A name made
    // only of dots has each dot replaced, while dots inside a longer name stay. Bidirectional
    // controls are removed before that check, so a lone override becomes the empty name's
    // underscore and dot-override-dot becomes two underscores.
    const std::pair<QString, QString> cases[] = {
        {u"report.pdf"_s, u"report.pdf"_s},
        {u"../../etc/passwd"_s, u".._.._etc_passwd"_s},
        {u".."_s, u"__"_s},
        {u"."_s, u"_"_s},
        {u""_s, u"_"_s},
        {u"/abs"_s, u"_abs"_s},
        {u"back\\slash"_s, u"back_slash"_s},
        {u"nul\0byte"_s, u"nul_byte"_s},
        {u"line\nbreak\x1b[31m\x7f"_s, u"line_break_[31m_"_s},
        {u"c1\u0085x"_s, u"c1_x"_s},
        {u"...hidden"_s, u"...hidden"_s},
        {u"Résumé ü.txt"_s, u"Résumé ü.txt"_s},
        // Bidirectional controls go: an override would show "invoice\u202Efdp.exe"
        // as "invoiceexe.pdf".
        {u"invoice\u202Efdp.exe"_s, u"invoicefdp.exe"_s},
        {u"\u061Ca\u200Eb\u200Fc\u202Ad\u202Be\u202Cf\u202Dg\u2066h\u2067i\u2068j\u2069"_s, u"abcdefghij"_s},
        {u"\u202E"_s, u"_"_s},
        {u".\u202E."_s, u"__"_s},
        // Other format characters stay: a joiner is part of the name.
        {u"\U0001F469\u200D\U0001F4BB.png"_s, u"\U0001F469\u200D\U0001F4BB.png"_s},
    };
    const QString folder = u"/home/someone/Downloads"_s;
    for (const auto &[remote, local] : cases) {
        SCOPED_TRACE(remote.toStdString());
        EXPECT_EQ(SFTPLocalFileName::sanitized(remote), local);
        // The placed file's folder must clean to the given folder exactly, never above or beside
        // it, and its file name must equal the sanitized name.
        const QFileInfo placed(SFTPLocalFileName::pathInFolder(folder, remote));
        EXPECT_EQ(QDir::cleanPath(placed.absolutePath()), folder);
        EXPECT_EQ(placed.fileName(), local);
    }
}
