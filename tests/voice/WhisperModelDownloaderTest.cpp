/*
 * Exercises WhisperModelDownloader against a loopback HTTPS server whose base URL is chosen by a
 * mode name, such as files, short, drop, stall, missing, redirect or redirect-http. The fixture
 * serves 3 MiB of seeded random bytes under ggml-test.bin, with their SHA-256 hex digest as the
 * expected WhisperModelFile. Downloaders trust the server's certificate and install into a
 * whisper-models folder inside a temporary directory. The tests check the installed path, its
 * contents and permissions, and the progress reports. They also check that failures leave the
 * folder empty, that stale pieces are cleaned up, which redirects are followed, that overlapping
 * downloads share one request, that a verified file is reused, and that a file failing its check
 * is set aside. A final test checks the manifest's pinned digests against the whisper.cpp models
 * README.
 */
#include "voice/WhisperModelError.h"
#include "voice/WhisperModelDownloader.h"
#include "voice/WhisperModelManifest.h"

#include "support/LoopbackHttpsServer.h"
#include "support/TaskOutcome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class WhisperModelDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server must be running before serve() and baseUrl() are used. A failed ASSERT here
        // stops the test before its body runs.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        // 3 << 20 is 3,145,728 bytes. That is a multiple of 4, so fillRange below covers every
        // byte with 786,432 quint32 words.
        content.resize(3 << 20);
        // A fixed seed gives the same content, and so the same digest, on every run.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        server.serve(u"ggml-test.bin"_s, content);
        file = {u"ggml-test.bin"_s, QCryptographicHash::Sha256,
                QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()};
    }

    // The stall limit defaults to 30 s. The failure table builds its own downloaders with 500 ms
    // so that the stalled-body row ends quickly.
    WhisperModelDownloader downloader(const QString &mode, std::chrono::milliseconds stall = 30s)
    {
        return WhisperModelDownloader(server.baseUrl(mode), {server.certificate()}, folder(), stall);
    }

    QString folder() const { return dir.filePath(u"whisper-models"_s); }
    // Everything in the folder, hidden temporary files included.
    QStringList folderEntries() const
    {
        // Hidden is needed because temporary pieces start with a dot, as the piece names in the
        // cleanup test show. NoDotAndDotDot keeps "." and ".." out, so an empty folder gives an
        // empty list.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    LoopbackHttpsServer server;
    QTemporaryDir dir;
    QByteArray content;
    WhisperModelFile file;
};

} // namespace

TEST_F(WhisperModelDownloaderTest, InstallsTheVerifiedFileReportingRisingFractions)
{
    QList<double> fractions;
    WhisperModelDownloader files = downloader(u"files"_s);
    const auto installed = awaitTask(files.download(file, [&](double fraction) { fractions << fraction; }));
    ASSERT_TRUE(installed.succeeded()) << installed.errorText().toStdString();
    EXPECT_EQ(*installed.value, QDir(folder()).filePath(u"ggml-test.bin"_s));
    QFile model(*installed.value);
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    EXPECT_EQ(model.readAll(), content);
    EXPECT_EQ(folderEntries(), QStringList{u"ggml-test.bin"_s});
    // 0x0077 covers every group and other permission bit of QFileDevice::Permissions, so the
    // folder may grant access only to its owner.
    EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0077, 0);
    // Loopback may deliver the whole body in one piece: one report of 1.
    ASSERT_FALSE(fractions.isEmpty());
    // is_sorted allows equal neighbours, so repeated reports of the same fraction pass. The
    // first-report check rules out a report of 0.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.first(), 0.0);
    EXPECT_EQ(fractions.last(), 1.0);
}

// Each row makes a fresh downloader. Every failure must surface as a WhisperModelError, and the
// shared folder must be empty afterwards, with no .part file left behind.
TEST_F(WhisperModelDownloaderTest, AFailedDownloadLeavesNoModelAndNoTemporaryFile)
{
    struct Row
    {
        const char *name;
        QUrl baseUrl;
        bool trusted;
        bool wrongDigest;
        // Our own texts; empty where the network layer describes it.
        QString description;
    };
    // The plain-http row rewrites only the scheme and keeps the host, port and path. That isolates
    // the HTTPS-only rule from every other difference.
    const QList<Row> rows{
        {"digest mismatch", server.baseUrl(u"files"_s), true, true, u"The downloaded file does not match its checksum."_s},
        {"short body", server.baseUrl(u"short"_s), true, false, {}},
        {"dropped connection", server.baseUrl(u"drop"_s), true, false, {}},
        {"stalled body", server.baseUrl(u"stall"_s), true, false, u"The download stalled."_s},
        {"not found", server.baseUrl(u"missing"_s), true, false, {}},
        {"untrusted certificate", server.baseUrl(u"files"_s), false, false, {}},
        {"plain http", QUrl(server.baseUrl(u"files"_s).toString().replace(u"https:"_s, u"http:"_s)), true, false,
         u"Only HTTPS downloads are allowed."_s},
        {"redirect to http", server.baseUrl(u"redirect-http"_s), true, false,
         u"The server redirected the download away from HTTPS."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WhisperModelFile wanted = file;
        // 64 characters is the length of a SHA-256 hex digest, so only the digest's value is wrong
        // and the mismatch path is taken.
        if (row.wrongDigest)
            wanted.digest = QByteArray(64, 'a');
        QList<QSslCertificate> trusted;
        // With an empty trusted list the server's certificate is not accepted, and the connection
        // fails in the network layer.
        if (row.trusted)
            trusted << server.certificate();
        WhisperModelDownloader files(row.baseUrl, trusted, folder(), 500ms);
        const auto outcome = awaitTask(files.download(wanted));
        // errorAs yields nothing when the error is of another type. The ASSERT therefore checks
        // the type, and it prints the actual error text when the type is wrong.
        const auto error = outcome.errorAs<WhisperModelError>();
        ASSERT_TRUE(error) << outcome.errorText().toStdString();
        // Texts from the network layer are not pinned, since they can vary, so only a non-empty
        // description is required.
        if (row.description.isEmpty())
            EXPECT_FALSE(error->errorDescription().isEmpty());
        else
            EXPECT_EQ(error->errorDescription(), row.description);
        // The folder is reused across rows, so each row must leave it empty for the next row's
        // check to mean anything.
        EXPECT_EQ(folderEntries(), QStringList{});
    }
}

// A piece left by a run that was killed mid-download goes with the next
// download of that model; a piece still being written (another run's
// download) and pieces of other models stay.
TEST_F(WhisperModelDownloaderTest, ANewDownloadRemovesPiecesAbandonedByAnEarlierRun)
{
    // The folder may not exist yet in a fresh fixture; mkpath creates it along with any parents.
    ASSERT_TRUE(QDir().mkpath(folder()));
    const auto place = [&](const QString &name, const QDateTime &written) {
        QFile piece(QDir(folder()).filePath(name));
        EXPECT_TRUE(piece.open(QIODevice::WriteOnly));
        piece.write("partial");
        piece.flush();
        // Backdating the modification time by an hour makes a piece count as abandoned. The piece
        // stamped now counts as still being written.
        EXPECT_TRUE(piece.setFileTime(written, QFileDevice::FileModificationTime));
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Piece names are a leading dot, the model's file name, a six-character tag and ".part". The
    // third piece differs only in the model name.
    place(u".ggml-test.bin.aB3dEf.part"_s, now.addSecs(-3600));
    place(u".ggml-test.bin.Zz9yXw.part"_s, now);
    place(u".ggml-other.bin.aB3dEf.part"_s, now.addSecs(-3600));

    WhisperModelDownloader files = downloader(u"files"_s);
    const auto installed = awaitTask(files.download(file));
    ASSERT_TRUE(installed.succeeded()) << installed.errorText().toStdString();
    // entryList sorts by name by default, so the expected list is alphabetical. Here that puts the
    // dotted pieces before ggml-test.bin.
    EXPECT_EQ(folderEntries(),
              (QStringList{u".ggml-other.bin.aB3dEf.part"_s, u".ggml-test.bin.Zz9yXw.part"_s, u"ggml-test.bin"_s}));
}

TEST_F(WhisperModelDownloaderTest, FollowsARedirectThatStaysOnHttps)
{
    WhisperModelDownloader redirected = downloader(u"redirect"_s);
    const auto installed = awaitTask(redirected.download(file));
    ASSERT_TRUE(installed.succeeded()) << installed.errorText().toStdString();
    // One request to each path means the redirect was followed exactly once and the body was
    // fetched only from the files path.
    EXPECT_EQ(server.requestCount(u"/redirect/ggml-test.bin"_s), 1);
    EXPECT_EQ(server.requestCount(u"/files/ggml-test.bin"_s), 1);
}

// Two separate downloaders on the same folder and file. Both tasks are started before either is
// awaited, so the downloads overlap, and the server still sees a single request.
TEST_F(WhisperModelDownloaderTest, OverlappingLoadsShareOneRequest)
{
    WhisperModelDownloader first = downloader(u"files"_s);
    WhisperModelDownloader second = downloader(u"files"_s);
    QList<double> secondFractions;
    QFuture<QString> one = taskFuture(first.download(file));
    QFuture<QString> two = taskFuture(second.download(file, [&](double fraction) { secondFractions << fraction; }));
    const auto firstOutcome = awaitFuture(one);
    const auto secondOutcome = awaitFuture(two);
    ASSERT_TRUE(firstOutcome.succeeded()) << firstOutcome.errorText().toStdString();
    ASSERT_TRUE(secondOutcome.succeeded()) << secondOutcome.errorText().toStdString();
    EXPECT_EQ(*firstOutcome.value, *secondOutcome.value);
    EXPECT_EQ(server.requestCount(u"/files/ggml-test.bin"_s), 1);
    // The second download rides on the first one's request but still receives its own progress
    // reports.
    EXPECT_FALSE(secondFractions.isEmpty());
}

TEST_F(WhisperModelDownloaderTest, AVerifiedInstalledFileIsNotFetchedAgainButATamperedOneIs)
{
    WhisperModelDownloader files = downloader(u"files"_s);
    const auto installed = awaitTask(files.download(file));
    ASSERT_TRUE(installed.succeeded()) << installed.errorText().toStdString();
    ASSERT_TRUE(awaitTask(files.download(file)).succeeded());
    // The second download finds the installed file verified and makes no new request, so the count
    // stays at 1.
    EXPECT_EQ(server.requestCount(u"/files/ggml-test.bin"_s), 1);

    QFile model(*installed.value);
    ASSERT_TRUE(model.open(QIODevice::ReadWrite));
    // Writing over the start of the file in ReadWrite mode changes its first bytes without
    // truncating it. The size is unchanged, so only the digest check can notice the change.
    model.write("tampered");
    model.close();
    const auto again = awaitTask(files.download(file));
    ASSERT_TRUE(again.succeeded()) << again.errorText().toStdString();
    EXPECT_EQ(server.requestCount(u"/files/ggml-test.bin"_s), 2);
    // The same QFile object is reopened after close() and reads the freshly downloaded file at the
    // same path.
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    EXPECT_EQ(model.readAll(), content);
}

// A file at the model's name that fails its check may be the person's own
// (a model they placed there): it is kept aside under a name of its own,
// never deleted, and a download that fails too says that it was refused,
// why, and where it is.
TEST_F(WhisperModelDownloaderTest, AFileThatFailsItsCheckIsKeptAsideAndNamedInTheFailure)
{
    struct Row
    {
        const char *name;
        bool asLink;
        QString mode;
        QString why;
    };
    // The missing mode makes the download itself fail, so the error text must name the set-aside
    // file. With files the download succeeds, and the set-aside copy stays next to the new model.
    const Row rows[] = {
        {"another file, download fails", false, u"missing"_s, u"does not match the model's published checksum"_s},
        {"another file, download works", false, u"files"_s, {}},
        {"a link, download fails", true, u"missing"_s, u"is not a regular file"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh directory per row holds the link's real file outside the models folder.
        QTemporaryDir elsewhere;
        ASSERT_TRUE(QDir().mkpath(folder()));
        const QString target = QDir(folder()).filePath(file.fileName);
        // For link rows the content goes to the outside file and the model's name becomes a
        // symlink to it. Otherwise the content is written at the model's name directly.
        QFile placed(row.asLink ? elsewhere.filePath(u"model.bin"_s) : target);
        ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
        placed.write("a model of my own");
        placed.close();
        if (row.asLink)
            ASSERT_TRUE(QFile::link(placed.fileName(), target));

        WhisperModelDownloader files = downloader(row.mode);
        const auto outcome = awaitTask(files.download(file));
        // A set-aside copy is named after the model file followed by ".unreadable-" and a suffix.
        // Exactly one such entry must exist.
        const QStringList aside = QDir(folder()).entryList({file.fileName + u".unreadable-*"_s}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1) << folderEntries().join(u' ').toStdString();
        const QString keptPath = QDir(folder()).filePath(aside.first());
        // A link is kept as a link, not replaced by a copy of its target, and reading through it
        // still gives the placed bytes.
        EXPECT_EQ(QFileInfo(keptPath).isSymLink(), row.asLink);
        QFile kept(keptPath);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "a model of my own");
        if (row.why.isEmpty()) {
            ASSERT_TRUE(outcome.succeeded()) << outcome.errorText().toStdString();
            // On success the folder holds the new model plus the set-aside copy, in entryList's
            // name order.
            EXPECT_EQ(folderEntries(), (QStringList{file.fileName, aside.first()}));
        } else {
            const auto error = outcome.errorAs<WhisperModelError>();
            ASSERT_TRUE(error) << outcome.errorText().toStdString();
            // The expected text puts curly quotation marks (U+201C and U+201D) around the file
            // names and ends with the reason and the set-aside name.
            EXPECT_TRUE(error->errorDescription().endsWith(
                u". The file \u201Cggml-test.bin\u201D already in whisper-models was not used: it "_s + row.why
                + u". It is kept as \u201C"_s + aside.first() + u"\u201D."_s))
                << error->errorDescription().toStdString();
            EXPECT_EQ(folderEntries(), QStringList{aside.first()});
        }
        // Removing the folder after each row lets the next row start without one, which is why
        // mkpath runs at the top of the loop.
        ASSERT_TRUE(QDir(folder()).removeRecursively());
    }
}

TEST(WhisperModelManifest, PinsTheFilesAndDigestsThatWhisperCppLists)
{
    QFile readme(QStringLiteral(OTTAVEL_WHISPER_SOURCE_DIR "/models/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QHash<QString, QByteArray> listed;
    // Matches a Markdown table row with the model name in the first cell, one cell skipped, and a
    // backtick-quoted 40-hex-digit SHA-1 in the third cell. For a row whose first cell is tiny,
    // the listed name is ggml-tiny.bin.
    static const QRegularExpression row(uR"(^\|\s*(\S+)\s*\|[^|]*\|\s*`([0-9a-f]{40})`\s*\|)"_s,
                                        QRegularExpression::MultilineOption);
    for (const auto &match : row.globalMatch(QString::fromUtf8(readme.readAll())))
        listed.insert(u"ggml-"_s + match.captured(1) + u".bin"_s, match.captured(2).toLatin1());
    ASSERT_FALSE(listed.isEmpty());
    for (WhisperModel model : WhisperModel::allCases()) {
        const WhisperModelFile entry = WhisperModelManifest::fileFor(model);
        SCOPED_TRACE(entry.fileName.toStdString());
        // Every manifest entry must use SHA-1, matching the 40-digit digests in the README.
        EXPECT_EQ(entry.algorithm, QCryptographicHash::Sha1);
        ASSERT_TRUE(listed.contains(entry.fileName));
        EXPECT_EQ(entry.digest, listed.value(entry.fileName));
    }
    // turbo's download file name differs from its settings id, so it is checked by name here.
    EXPECT_EQ(WhisperModelManifest::fileFor(WhisperModel::turbo).fileName, u"ggml-large-v3-turbo.bin"_s);
    EXPECT_EQ(WhisperModelManifest::downloadLocation().scheme(), u"https"_s);
}
