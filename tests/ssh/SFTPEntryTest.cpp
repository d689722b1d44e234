#include "ssh/SFTPEntry.h"
#include "ssh/SFTPLocalFileName.h"
#include "ssh/SFTPPath.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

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

TEST(SFTPEntry, DisplayOrderPutsFoldersFirstAndKeepsTies)
{
    const auto entry = [](const QString &name, bool isDirectory, const QString &path) {
        return SFTPEntry{name, path, path.toUtf8(), isDirectory, false, {}, {}, {}};
    };
    QList<SFTPEntry> entries{entry(u"cherry"_s, false, u"1"_s), entry(u"b"_s, true, u"2"_s),
                             entry(u"Banana"_s, false, u"3"_s), entry(u"apple"_s, false, u"4"_s),
                             entry(u"A"_s, true, u"5"_s),       entry(u"a"_s, true, u"6"_s)};
    SFTPEntry::sortForDisplay(entries);
    QStringList paths;
    for (const SFTPEntry &e : entries)
        paths.append(e.path);
    EXPECT_EQ(paths, QStringList({u"5"_s, u"6"_s, u"2"_s, u"4"_s, u"3"_s, u"1"_s}));
}

TEST(SFTPEntry, EqualityAndHashCoverEveryField)
{
    const SFTPEntry base{u"n"_s, u"/n"_s, "/n", false, false, 1, 0644, QDateTime::fromSecsSinceEpoch(5, Qt::UTC)};
    SFTPEntry other = base;
    EXPECT_EQ(base, other);
    EXPECT_EQ(qHash(base), qHash(other));
    other.size = std::nullopt;
    EXPECT_NE(base, other);
    other = base;
    other.pathBytes = "/\xe9";
    EXPECT_NE(base, other);
    other = base;
    other.modificationDate = QDateTime::fromSecsSinceEpoch(6, Qt::UTC);
    EXPECT_NE(base, other);
}

TEST(SFTPPath, LastComponentNamesWhatAStatReports)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"/", "/"},           {"//", "/"},   {"/tmp/file.txt", "file.txt"},
        {"/tmp/folder/", "folder"}, {"relative", "relative"}, {"", ""}, {"/tmp/caf\xe9/\xff\xfe", "\xff\xfe"},
    };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(SFTPPath::lastComponent(path), name) << path.toStdString();
}

TEST(SFTPPath, ChildKeepsOneSlashAndTheBytes)
{
    EXPECT_EQ(SFTPPath::child("/", "\xe9"), "/\xe9");
    EXPECT_EQ(SFTPPath::child("/srv/d\xe9p\xf4t", "caf\xc3\xa9"), "/srv/d\xe9p\xf4t/caf\xc3\xa9");
}

TEST(SFTPLocalFileName, RemoteNamesNeverLeaveTheirFolder)
{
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
        const QFileInfo placed(SFTPLocalFileName::pathInFolder(folder, remote));
        EXPECT_EQ(QDir::cleanPath(placed.absolutePath()), folder);
        EXPECT_EQ(placed.fileName(), local);
    }
}
