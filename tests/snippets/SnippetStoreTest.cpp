/*
 * Tests SnippetStore against a fresh temporary folder for each test, using fixture helpers that
 * write, read and list files there. Each test builds a store on the folder, changes it through
 * upsert, move, deleteSnippet, forgetHost or recordRun, and then checks both the store's lists and
 * what landed in snippets.json and snippet-history.json. Some tests seed those files first to
 * check loading, ordering and how unreadable files are moved aside. Others point the store at a
 * path it cannot use, to check failure reporting and the permissions of what it writes.
 */
#include "common/ReferenceDate.h"
#include "common/UuidText.h"
#include "snippets/SnippetStore.h"
#include "support/HostFixtures.h"
#include "support/terminal/SnippetFixtures.h"
#include "support/ScopedStoreKeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class SnippetStoreTest : public ::testing::Test
{
protected:
    // Every helper goes through this, so all reads and writes stay inside the temporary folder.
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        // A fatal assertion here only leaves the helper, so the calling test goes on after a
        // failed open.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        // A missing or unopenable file reads as empty bytes, so storedNames then gives an empty
        // list rather than failing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList storedNames() const
    {
        QStringList names;
        // Decodes the file on disk, not the store's memory, so comparisons with it check what was
        // actually saved.
        for (const QJsonValue value : QJsonDocument::fromJson(readFile(u"snippets.json"_s)).array())
            names.append(value[u"name"_s].toString());
        return names;
    }

    // Files other than the store's two: what was moved aside.
    QStringList asideFiles() const
    {
        return QDir(dir.path()).entryList({u"*.unreadable-*"_s}, QDir::Files);
    }

    // Declared before keeper, so keeper is destroyed first, while the folder still exists.
    QTemporaryDir dir;
    // Its own, so that a save that failed here is not written again after
    // the test, when its folder is gone.
    ScopedStoreKeeper keeper;
};

// The id depends only on n, so record(500, 0).id equals record(500, 1000).id, which the history
// test relies on; seconds sets the run time.
SnippetRunRecord record(uint n, double seconds, const QUuid &host = testHostId(1))
{
    return SnippetRunRecord{QUuid(n, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0), testSnippetId(1), u"run %1"_s.arg(n), host,
                            u"host"_s, ReferenceDate::fromSecondsSinceEpoch(seconds), SnippetRunTrigger::picker};
}

} // namespace

TEST_F(SnippetStoreTest, FirstLaunchWritesNothing)
{
    // An empty folder loads as empty lists, and constructing the store creates no file in it.
    SnippetStore store(dir.path());
    EXPECT_TRUE(store.snippets().isEmpty());
    EXPECT_TRUE(store.runHistory().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(SnippetStoreTest, UpsertDeleteAndMoveKeepTheUsersOrder)
{
    SnippetStore store(dir.path());
    // Six inserts plus the one edit give the 7 signals checked below.
    QSignalSpy changes(&store, &SnippetStore::snippetsChanged);
    for (uint n = 1; n <= 6; ++n)
        ASSERT_TRUE(store.upsert(testSnippet(n, u"s%1"_s.arg(n), u"ls"_s)));
    // A copy of s3 keeps its id, so the upsert replaces it in place at index 2 instead of
    // appending.
    Snippet edited = store.snippets()[2];
    edited.name = u"edited"_s;
    edited.folder = u"  ops "_s;
    edited.tags = {u"a"_s, u"A"_s};
    edited.hostIDs = {testHostId(1), testHostId(1)};
    edited.runOnConnect = true;
    ASSERT_TRUE(store.upsert(edited));
    EXPECT_EQ(storedNames(), (QStringList{u"s1"_s, u"s2"_s, u"edited"_s, u"s4"_s, u"s5"_s, u"s6"_s}));
    const Snippet &normalized = store.snippets()[2];
    // Upsert trims the folder, keeps only the first of tags that differ in case, and drops the
    // repeated host id.
    EXPECT_EQ(normalized.folder, u"ops"_s);
    EXPECT_EQ(normalized.tags, QStringList{u"a"_s});
    EXPECT_EQ(normalized.hostIDs, QList<QUuid>{testHostId(1)});
    EXPECT_TRUE(normalized.runOnConnect);
    EXPECT_EQ(changes.count(), 7);

    // A section showing whole-list positions 1, 3 and 5: moving its first
    // row to the end only trades places among those three.
    const QList<Snippet> section{store.snippets()[1], store.snippets()[3], store.snippets()[5]};
    // The section shows s2, s4, s6; moving its row 0 to the end gives s4, s6, s2, which fill
    // whole-list positions 1, 3, 5 to give s1, s4, edited, s6, s5, s2.
    ASSERT_TRUE(store.move(section, {0}, 3));
    EXPECT_EQ(snippetNames(store.snippets()), (QStringList{u"s1"_s, u"s4"_s, u"edited"_s, u"s6"_s, u"s5"_s, u"s2"_s}));
    EXPECT_EQ(storedNames(), snippetNames(store.snippets()));
    const QList<Snippet> all = store.snippets();
    // With the whole list as the section, row 3 (s6) goes to the front.
    ASSERT_TRUE(store.move(all, {3}, 0));
    EXPECT_EQ(snippetNames(store.snippets()).first(), u"s6"_s);

    // A shown snippet that is no longer stored moves nothing.
    const QList<Snippet> stale{store.snippets()[0], testSnippet(99, u"gone"_s, u"ls"_s)};
    const QStringList before = snippetNames(store.snippets());
    changes.clear();
    // The return value is not checked; the unchanged order and the zero signal count show that
    // nothing moved.
    store.move(stale, {0}, 2);
    EXPECT_EQ(snippetNames(store.snippets()), before);
    EXPECT_EQ(changes.count(), 0);

    ASSERT_TRUE(store.deleteSnippet(testSnippetId(4)));
    EXPECT_FALSE(storedNames().contains(u"s4"_s));
    // An id that is not stored still returns true and removes nothing.
    ASSERT_TRUE(store.deleteSnippet(testSnippetId(77)));
    EXPECT_EQ(store.snippets().size(), 5);

    // An id read from the store's own list, which the removal replaces.
    while (!store.snippets().isEmpty())
        ASSERT_TRUE(store.deleteSnippet(store.snippets().constLast().id));
    EXPECT_EQ(storedNames(), QStringList());
}

// A deleted host leaves every host limit it was in, and the file; a limit
// it alone made stays, so that the snippet never turns global.
TEST_F(SnippetStoreTest, ADeletedHostLeavesEveryHostLimit)
{
    SnippetStore store(dir.path());
    const QUuid gone = testHostId(1);
    const QUuid kept = testHostId(2);
    ASSERT_TRUE(store.upsert(testSnippet(1, u"global"_s, u"ls"_s)));
    ASSERT_TRUE(store.upsert(testSnippet(2, u"both"_s, u"ls"_s, {.hostIDs = {gone, kept}, .runOnConnect = true})));
    ASSERT_TRUE(store.upsert(testSnippet(3, u"gone only"_s, u"ls"_s, {.hostIDs = {gone}, .runOnConnect = true})));
    ASSERT_TRUE(store.upsert(testSnippet(4, u"kept only"_s, u"ls"_s, {.hostIDs = {kept}})));
    QSignalSpy changes(&store, &SnippetStore::snippetsChanged);

    // forgetHost takes the host id as text, as UuidText writes it.
    ASSERT_TRUE(store.forgetHost(UuidText::toString(gone)));
    // Only "both" loses the host, since "gone only" keeps its sole limit, so one signal covers the
    // change.
    EXPECT_EQ(changes.count(), 1);
    const QList<QList<QUuid>> limits{{}, {kept}, {gone}, {kept}};
    const auto expectLimits = [&](const SnippetStore &read) {
        ASSERT_EQ(read.snippets().size(), 4);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(read.snippets()[n].hostIDs, limits[n]) << n;
        EXPECT_TRUE(read.snippets()[1].runOnConnect);
        EXPECT_TRUE(read.snippets()[2].runOnConnect);
    };
    expectLimits(store);
    // A second store reading the same folder sees the same limits, so the change was saved.
    expectLimits(SnippetStore(dir.path()));

    // A host no limit holds more than alone, or no id at all, changes nothing.
    ASSERT_TRUE(store.forgetHost(UuidText::toString(gone)));
    ASSERT_TRUE(store.forgetHost(u"not an id"_s));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(SnippetStoreTest, MoveLeavesAListWithARepeatedIdAlone)
{
    const Snippet twice = testSnippet(1, u"twice"_s, u"ls"_s);
    // Written straight to the file, because upsert replaces by id and could never store a repeated
    // id.
    writeFile(u"snippets.json"_s,
              Snippet::encodeList({twice, testSnippet(2, u"other"_s, u"ls"_s), twice, testSnippet(3, u"x"_s, u"ls"_s)}));
    SnippetStore store(dir.path());
    ASSERT_EQ(store.snippets().size(), 4);
    const QList<Snippet> shown{store.snippets()[0], store.snippets()[1]};
    // The shown rows include the repeated id, so the move is refused and the order stays as
    // loaded.
    store.move(shown, {0}, 2);
    EXPECT_EQ(snippetNames(store.snippets()), (QStringList{u"twice"_s, u"other"_s, u"twice"_s, u"x"_s}));
}

TEST_F(SnippetStoreTest, HistoryLoadsTheNewestHundredNewestFirst)
{
    QList<SnippetRunRecord> records;
    // n / 2 is integer division, so records 0 and 1 share time 0 and records 148 and 149 share
    // time 74.
    for (uint n = 0; n < 150; ++n)
        records.append(record(n, double(n / 2)));
    // Shuffled in pairs: records with equal times keep their file order.
    QList<SnippetRunRecord> shuffled;
    QList<int> pairs;
    for (int pair = 0; pair < 75; ++pair)
        pairs.append(pair);
    // Only whole pairs are shuffled, so within a pair the file keeps the lower n first.
    std::shuffle(pairs.begin(), pairs.end(), *QRandomGenerator::global());
    for (int pair : pairs)
        shuffled << records[2 * pair] << records[2 * pair + 1];
    writeFile(u"snippet-history.json"_s, SnippetRunRecord::encodeList(shuffled));

    SnippetStore store(dir.path());
    ASSERT_EQ(store.runHistory().size(), 100);
    for (int index = 0; index < 100; ++index) {
        // Newest first: 148, 149 (time 74), 146, 147 (time 73), ...
        const int pair = 74 - index / 2;
        EXPECT_EQ(store.runHistory()[index].id, records[2 * pair + index % 2].id) << index;
    }

    // All loaded records are on host 1, so host 2 has none, and a limit of zero or below returns
    // nothing.
    EXPECT_EQ(store.history(testHostId(1), 5).size(), 5);
    EXPECT_TRUE(store.history(testHostId(2), 5).isEmpty());
    EXPECT_TRUE(store.history(std::nullopt, 0).isEmpty());
    EXPECT_TRUE(store.history(std::nullopt, -3).isEmpty());

    // Time 1000 is newest, so the record goes first, the oldest is dropped to keep 100, and the
    // file holds 100 too.
    store.recordRun(record(500, 1000, testHostId(2)));
    EXPECT_EQ(store.runHistory().size(), 100);
    EXPECT_EQ(store.runHistory().first().id, record(500, 0).id);
    EXPECT_EQ(store.history(testHostId(2), 5).size(), 1);
    EXPECT_EQ(store.history(std::nullopt, 5).first().hostID, testHostId(2));
    EXPECT_EQ(SnippetRunRecord::decodeList(readFile(u"snippet-history.json"_s))->size(), 100);
}

TEST_F(SnippetStoreTest, BadFilesAreKeptAsideAndTheOtherFileStillLoads)
{
    QJsonObject bad = record(1, 5).toJson();
    // "manual" is not an accepted trigger, so the whole history file fails to load.
    bad[u"trigger"_s] = u"manual"_s;
    writeFile(u"snippet-history.json"_s, QJsonDocument(QJsonArray{bad}).toJson());
    writeFile(u"snippets.json"_s, Snippet::encodeList({testSnippet(1, u"kept"_s, u"ls"_s)}));
    {
        SnippetStore store(dir.path());
        EXPECT_TRUE(store.runHistory().isEmpty());
        EXPECT_EQ(store.snippets().size(), 1);
        // Only the bad history file was moved aside; the good snippets file loaded.
        EXPECT_EQ(asideFiles().size(), 1);
        // Recording after a failed load writes a fresh history holding just this run.
        store.recordRun(record(2, 9));
        EXPECT_EQ(SnippetRunRecord::decodeList(readFile(u"snippet-history.json"_s))->size(), 1);
    }

    const QByteArray garbage("[{\"id\":\"broken\"}]\xff\xfe");
    writeFile(u"snippets.json"_s, garbage);
    SnippetStore store(dir.path());
    EXPECT_TRUE(store.snippets().isEmpty());
    // The second bad file gets its own aside name, so the first aside file is not overwritten.
    ASSERT_EQ(asideFiles().size(), 2);
    // Saving a new list afterwards leaves the aside copy byte for byte as it was read.
    ASSERT_TRUE(store.upsert(testSnippet(2, u"new"_s, u"ls"_s)));
    bool keptGarbage = false;
    for (const QString &name : asideFiles())
        keptGarbage = keptGarbage || readFile(name) == garbage;
    EXPECT_TRUE(keptGarbage);
}

TEST_F(SnippetStoreTest, FoldersAndTagsAreDistinctAndSorted)
{
    SnippetStore store(dir.path());
    store.upsert(testSnippet(1, u"a"_s, u"ls"_s, {.folder = u"Ops"_s, .tags = {u"prod"_s, u"db"_s}}));
    store.upsert(testSnippet(2, u"b"_s, u"ls"_s, {.folder = u"ops"_s, .tags = {u"Prod"_s, u"api"_s}}));
    store.upsert(testSnippet(3, u"c"_s, u"ls"_s, {.folder = u"Build"_s}));
    // Folders and tags are compared without regard to case and keep the first spelling seen
    // ("Ops", "prod"), then sorted.
    EXPECT_EQ(store.allFolders(), (QStringList{u"Build"_s, u"Ops"_s}));
    EXPECT_EQ(store.allTags(), (QStringList{u"api"_s, u"db"_s, u"prod"_s}));
}

TEST_F(SnippetStoreTest, RunRecordsNameBlankSnippetsAndHosts)
{
    // A name of only white space and an empty host name fall back to fixed placeholder texts.
    const SnippetRunRecord run = SnippetRunRecord::forRun(testSnippet(1, u" \n "_s, u"ls"_s), testHost(1, u""_s),
                                                          SnippetRunTrigger::voice, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(run.snippetName, u"Untitled Snippet"_s);
    EXPECT_EQ(run.hostName, u"Unknown Host"_s);
    EXPECT_EQ(SnippetRunRecord::fromJson(run.toJson()), run);
    EXPECT_EQ(run.toJson()[u"trigger"_s].toString(), u"voice"_s);
}

TEST_F(SnippetStoreTest, AFailedSaveIsReportedAndTheChangeKept)
{
    // A plain file standing where the store's folder should be fails the
    // write, also for root.
    QFile blocker(path(u"Ottavel"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SnippetStore store(blocker.fileName());
    // The save fails and upsert returns false, yet the change stays in memory and the blocking
    // file is left untouched.
    EXPECT_FALSE(store.upsert(testSnippet(1, u"kept"_s, u"ls"_s)));
    EXPECT_EQ(snippetNames(store.snippets()), QStringList{u"kept"_s});
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
    EXPECT_TRUE(store.snippetsSaveFailureReason().contains(u"snippets.json"_s));
}

// Command texts can hold tokens: the files are the owner's alone.
TEST_F(SnippetStoreTest, FilesAreWrittenForTheOwnerOnly)
{
    const QString folder = path(u"Ottavel"_s);
    // The folder does not exist yet; the store creates it on its first save.
    SnippetStore store(folder);
    ASSERT_TRUE(store.upsert(testSnippet(1, u"token"_s, u"export TOKEN=secret"_s)));
    store.recordRun(record(1, 1));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // Masking with 0777 drops the file type bits, leaving only the permission bits to compare.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const QString &name : {u"snippets.json"_s, u"snippet-history.json"_s}) {
        ASSERT_EQ(::stat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
    }
}
