/*
 * Checks how a TransferItem turns a progress fraction and a count of received bytes into its
 * progress, byte count and size text, and how SFTPDownloadsFolder names temporary download files
 * and guards its folder. Each TransferItem test builds a fresh item, sets its size and direction
 * directly, calls one setter and compares the fields it shows. The folder tests work on the real
 * folder on disk; the second deletes it before its checks and deletes it, or the planted link,
 * again at the end.
 */
#include "sftp/SFTPDownloadsFolder.h"
#include "sftp/TransferItem.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

TEST(TransferItem, ProgressIsHeldToItsRangeAndDrivesTheByteCount)
{
    struct Case
    {
        double fraction;
        std::optional<quint64> bytes;
        double progress;
        quint64 transferred;
    };
    // Bad fractions fall to 0, not to 1: NaN, -0.2 and even infinity give progress 0 and 0 bytes,
    // while 1.5 is held at 1. Half of 3 bytes expects 1, so the count is cut down, not rounded,
    // from 1.5.
    const Case cases[] = {
        {std::nan(""), 3, 0, 0},
        {-0.2, 3, 0, 0},
        {1.5, 3, 1, 3},
        {0.5, 3, 0.5, 1},
        {std::numeric_limits<double>::infinity(), 10, 0, 0},
        {0.5, std::nullopt, 0.5, 7},
    };
    for (const Case &row : cases) {
        TransferItem item;
        item.bytes = row.bytes;
        // Seeded with 7 so the row without a size shows that setProgress leaves the count alone
        // when no size is known.
        item.transferredBytes = 7;
        item.setProgress(row.fraction);
        EXPECT_EQ(item.progress, row.progress) << row.fraction;
        EXPECT_EQ(item.transferredBytes, row.bytes ? row.transferred : 7u) << row.fraction;
    }
}

TEST(TransferItem, SizeTextShowsThePartMovedOnlyWhileMoving)
{
    // Expected texts come from the same formatter, so the test holds in any locale.
    const auto size = [](quint64 bytes) {
        return QLocale().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeSIFormat);
    };
    TransferItem item;
    EXPECT_EQ(item.sizeText(), QString());
    // A size of 0 shows nothing, just as an unknown size does.
    item.bytes = 0;
    EXPECT_EQ(item.sizeText(), QString());
    item.bytes = 2'000'000;
    EXPECT_EQ(item.sizeText(), size(2'000'000));
    item.transferredBytes = 500'000;
    EXPECT_EQ(item.sizeText(), size(500'000) + u" of "_s + size(2'000'000));
    item.transferredBytes = 2'000'000;
    EXPECT_EQ(item.sizeText(), size(2'000'000));
    // A size past qint64's range shows as qint64's largest value, since the formatter takes a
    // signed count.
    item.bytes = std::numeric_limits<quint64>::max();
    item.transferredBytes = 0;
    EXPECT_EQ(item.sizeText(), size(quint64(std::numeric_limits<qint64>::max())));
}

TEST(TransferItem, DownloadPastItsAnnouncedSizeShowsTheBytesReceived)
{
    const auto size = [](quint64 bytes) {
        return QLocale().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeSIFormat);
    };
    struct Case
    {
        const char *name;
        std::optional<quint64> announced;
        double fraction;
        quint64 received;
        quint64 transferred;
        bool isPast;
        QString sizeText;
    };
    // A size of 0 with 65,536 bytes received counts as past the size; with no size at all the
    // received bytes are not counted and no text shows.
    const Case cases[] = {
        {"within the size", 2'000'000, 0.25, 500'000, 500'000, false, size(500'000) + u" of "_s + size(2'000'000)},
        {"at the size", 2'000'000, 1.0, 2'000'000, 2'000'000, false, size(2'000'000)},
        {"past the size", 2'000'000, 1.0, 7'000'000, 7'000'000, true, size(7'000'000) + u" received"_s},
        {"past a size of 0", 0, 1.0, 65'536, 65'536, true, size(65'536) + u" received"_s},
        {"without a size", std::nullopt, 1.0, 65'536, 0, false, QString()},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        TransferItem item;
        item.direction = TransferDirection::Download;
        item.bytes = row.announced;
        item.setDownloadProgress(row.fraction, row.received);
        EXPECT_EQ(item.progress, row.fraction);
        EXPECT_EQ(item.transferredBytes, row.transferred);
        EXPECT_EQ(item.isPastAnnouncedSize(), row.isPast);
        EXPECT_EQ(item.sizeText(), row.sizeText);
    }

    // Completed past its size, it still says what came.
    TransferItem grown;
    grown.direction = TransferDirection::Download;
    grown.bytes = 10;
    grown.markDownloadCompleted(15, QUrl::fromLocalFile(u"/tmp/x"_s));
    EXPECT_TRUE(grown.isPastAnnouncedSize());
    EXPECT_EQ(grown.sizeText(), size(15) + u" received"_s);
}

TEST(TransferItem, CompletedDownloadKeepsAKnownSize)
{
    const QUrl file = QUrl::fromLocalFile(u"/tmp/x"_s);
    TransferItem known;
    known.direction = TransferDirection::Download;
    known.bytes = 10;
    // Completing 12 bytes against a known 10 keeps 10 as the size and 12 as the count, which is
    // what marks it past its size.
    known.markDownloadCompleted(12, file);
    EXPECT_EQ(known.bytes, 10u);
    EXPECT_EQ(known.transferredBytes, 12u);
    EXPECT_TRUE(known.isExportable());
    EXPECT_EQ(known.localPath, u"/tmp/x"_s);

    TransferItem unknown;
    // With no direction set, the received count becomes the size, and the item is not exportable.
    unknown.markDownloadCompleted(12, file);
    EXPECT_EQ(unknown.bytes, 12u);
    EXPECT_FALSE(unknown.isExportable()) << "an upload is never exported";
}

TEST(SFTPDownloadsFolder, NamesAreFreshSafeAndShortEnough)
{
    const QString folder = SFTPDownloadsFolder::path();
    EXPECT_TRUE(folder.endsWith(u"/OttavelSFTPDownloads"_s));
    const auto nameOf = [](const QString &remote) {
        return QFileInfo(SFTPDownloadsFolder::temporaryDownloadURL(remote).toLocalFile()).fileName();
    };
    // Slashes, colons and line breaks become underscores, an empty name becomes "download", ".."
    // becomes "__", and the right-to-left override character is dropped.
    const std::pair<QString, QString> cases[] = {
        {u"report.txt"_s, u"report.txt"_s}, {u"a/b:c"_s, u"a_b_c"_s}, {QString(), u"download"_s},
        {u".."_s, u"__"_s},                 {u"x\ny"_s, u"x_y"_s},
        {u"invoice\u202Efdp.exe"_s, u"invoicefdp.exe"_s},
    };
    for (const auto &[remote, safe] : cases) {
        const QString name = nameOf(remote);
        // Each name is a 36-character upper-case UUID, a hyphen at index 36, then the cleaned name
        // from index 37.
        EXPECT_EQ(name.sliced(37), safe) << remote.toStdString();
        EXPECT_EQ(name.at(36), u'-');
        EXPECT_FALSE(QUuid::fromString(name.first(36)).isNull());
        EXPECT_EQ(name.first(36), name.first(36).toUpper());
    }
    EXPECT_NE(nameOf(u"same"_s), nameOf(u"same"_s));

    // 300 two-byte characters make 600 UTF-8 bytes; the cut name must fit in 255 bytes and end in
    // "é.gz", so ".tar" goes while the last extension stays.
    const QString longName = QString(300, u'\u00e9') + u".tar.gz"_s;
    const QString cut = nameOf(longName);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(u"\u00e9.gz"_s)) << cut.toStdString();
    EXPECT_EQ(SFTPDownloadsFolder::temporaryDownloadURL(u"x"_s).toLocalFile().section(u'/', 0, -2), folder);
}

TEST(SFTPDownloadsFolder, IsMadePrivateAndRefusedWhenOpenToOthers)
{
    const QString folder = SFTPDownloadsFolder::path();
    QDir(folder).removeRecursively();
    SFTPDownloadsFolder::prepare();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Opened to 0755, the folder is refused rather than quietly tightened.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_THROW(SFTPDownloadsFolder::prepare(), std::runtime_error);
    QDir(folder).removeRecursively();

    // A planted link is not followed.
    QTemporaryDir elsewhere;
    // The link points at a folder that is itself 0700, so prepare must refuse the link itself
    // rather than judge its target.
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700);
    EXPECT_THROW(SFTPDownloadsFolder::prepare(), std::runtime_error);
    QFile::remove(folder);
}
