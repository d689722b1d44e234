/*
 * Checks a key-value store that keeps each key's value as a file in one folder, named by
 * percent-encoding the key and adding ".value". The tests cover the mapping between keys and file
 * names in both directions and persistence across instances. They also cover changedExternally
 * reports for another store's writes, in-place edits and new files, a size bound on values, and
 * the removal of leftover new files when the store is made. Change tests wait up to
 * changeTimeoutMs and read the signal's first argument as the list of changed keys.
 */
#include "platform/FolderCloudKeyValueStore.h"

#include "platform/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int changeTimeoutMs = 10000;

const QString hostsKey = QStringLiteral("hosts.v1");
const QString tombstonesKey = QStringLiteral("hostTombstones.v1");

// Returns the changed keys carried by the index-th signal the spy recorded.
QStringList keysOf(const QSignalSpy &spy, qsizetype index)
{
    return spy.at(index).at(0).toStringList();
}

// Writes a file in place, as a sync tool or an editor without atomic saves
// would.
void overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    // Truncating and rewriting keeps the same file instead of renaming a new one over it, so the
    // store has to notice changed content in an existing file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(FolderCloudKeyValueStore, FileNamesKeepEveryKeyInsideTheFolder)
{
    struct Case {
        QString key;
        QString fileName;
    };
    // A leading dot, slash, space, percent and non-ASCII bytes are encoded, so ".." becomes "%2E."
    // plus ".value". No file name can then start with a dot or name a parent folder.
    const Case cases[] = {
        {hostsKey, QStringLiteral("hosts.v1.value")},
        {tombstonesKey, QStringLiteral("hostTombstones.v1.value")},
        {QStringLiteral(".."), QStringLiteral("%2E..value")},
        {QStringLiteral("../escape"), QStringLiteral("%2E.%2Fescape.value")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("%2Fetc%2Fpasswd.value")},
        {QStringLiteral("a b%c"), QStringLiteral("a%20b%25c.value")},
        {QStringLiteral("ключ"), QStringLiteral("%D0%BA%D0%BB%D1%8E%D1%87.value")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FolderCloudKeyValueStore::fileNameForKey(c.key), c.fileName) << c.key.toStdString();
        EXPECT_EQ(FolderCloudKeyValueStore::keyForFileName(c.fileName), c.key) << c.key.toStdString();
    }

    // Temporary files, conflict copies and non-canonical spellings are not keys.
    const QString notKeys[] = {
        QStringLiteral("hosts.v1.value.Ab12Cd"),
        QStringLiteral("hosts.v1 (conflict).value"),
        QStringLiteral("hosts%2Ev1.value"),
        QStringLiteral("hosts.v1"),
        QStringLiteral("%ZZ.value"),
    };
    // Decoding accepts only names that encoding would produce. "hosts%2Ev1.value" is refused
    // because that key encodes without %2E, and a bad escape or a missing or trailing suffix is
    // refused too.
    for (const QString &name : notKeys)
        EXPECT_FALSE(FolderCloudKeyValueStore::keyForFileName(name).has_value()) << name.toStdString();

    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("cloud"));
    // The cloud folder does not exist beforehand. After one write it holds just the encoded file,
    // and its parent holds no file.
    FolderCloudKeyValueStore store(folder);
    // setData takes the value first and the key second.
    store.setData("x", QStringLiteral("../escape"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("%2E.%2Fescape.value")});
    EXPECT_EQ(store.data(QStringLiteral("../escape")), QByteArray("x"));
}

TEST(FolderCloudKeyValueStore, ValuesPersistAndAnEmptyValueIsNotAMissingOne)
{
    QTemporaryDir root;
    {
        FolderCloudKeyValueStore store(root.path());
        // A key that was never written reads as no value, not as an empty one.
        EXPECT_FALSE(store.data(hostsKey).has_value());
        store.setData("[]", hostsKey);
        // An empty value is stored as a file too, so after reopening it reads as present and empty
        // rather than missing.
        store.setData(QByteArray(), tombstonesKey);
        store.setData("gone", QStringLiteral("other"));
        store.remove(QStringLiteral("other"));
        store.remove(QStringLiteral("never-set"));
        EXPECT_TRUE(store.synchronize());
    }
    FolderCloudKeyValueStore reopened(root.path());
    EXPECT_EQ(reopened.data(hostsKey), QByteArray("[]"));
    const auto empty = reopened.data(tombstonesKey);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(reopened.data(QStringLiteral("other")).has_value());
}

TEST(FolderCloudKeyValueStore, ReportsOtherWritersButNeverItsOwnWrites)
{
    QTemporaryDir root;
    // Both stores watch the same folder, so each write by one is an outside change for the other.
    FolderCloudKeyValueStore first(root.path());
    FolderCloudKeyValueStore second(root.path());
    QSignalSpy firstSpy(&first, &CloudKeyValueStore::changedExternally);
    QSignalSpy secondSpy(&second, &CloudKeyValueStore::changedExternally);

    first.setData("[1]", hostsKey);
    ASSERT_TRUE(secondSpy.wait(changeTimeoutMs));
    EXPECT_EQ(keysOf(secondSpy, 0), QStringList{hostsKey});
    EXPECT_EQ(second.data(hostsKey), QByteArray("[1]"));

    // If the first store had taken its own write for an outside one, its
    // first report would name hosts.v1.
    second.setData("[]", tombstonesKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstSpy.size() == 1; }, changeTimeoutMs));
    EXPECT_EQ(keysOf(firstSpy, 0), QStringList{tombstonesKey});

    // A removal is reported like a write, and the key then reads as missing; first still has only
    // its one earlier report.
    first.remove(hostsKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondSpy.size() == 2; }, changeTimeoutMs));
    EXPECT_EQ(keysOf(secondSpy, 1), QStringList{hostsKey});
    EXPECT_FALSE(second.data(hostsKey).has_value());
    EXPECT_EQ(firstSpy.size(), 1);
}

TEST(FolderCloudKeyValueStore, SeesInPlaceEditsNewFilesAndIgnoresStrayFiles)
{
    QTemporaryDir root;
    FolderCloudKeyValueStore store(root.path());
    store.setData("[]", hostsKey);
    QSignalSpy spy(&store, &CloudKeyValueStore::changedExternally);

    overwriteInPlace(root.filePath(QStringLiteral("hosts.v1.value")), "[2]");
    ASSERT_TRUE(spy.wait(changeTimeoutMs));
    EXPECT_EQ(keysOf(spy, 0), QStringList{hostsKey});

    // A sync tool's conflict copy is not a key; the tombstones file is.
    ASSERT_TRUE(StoreFile::write(root.filePath(QStringLiteral("hosts.v1 (conflict).value")), "[3]"));
    ASSERT_TRUE(StoreFile::write(root.filePath(QStringLiteral("hostTombstones.v1.value")), "[]"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() == 2; }, changeTimeoutMs));
    EXPECT_EQ(keysOf(spy, 1), QStringList{tombstonesKey});
    EXPECT_EQ(store.data(hostsKey), QByteArray("[2]"));
}

TEST(FolderCloudKeyValueStore, SynchronizeReportsChangesAtOnce)
{
    QTemporaryDir root;
    FolderCloudKeyValueStore store(root.path());
    QSignalSpy spy(&store, &CloudKeyValueStore::changedExternally);
    ASSERT_TRUE(StoreFile::write(root.filePath(QStringLiteral("hosts.v1.value")), "[]"));
    // synchronize emits before it returns, so the count is checked without waiting. A second call
    // with nothing new emits nothing.
    EXPECT_TRUE(store.synchronize());
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(keysOf(spy, 0), QStringList{hostsKey});
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(spy.size(), 1);
}

TEST(FolderCloudKeyValueStore, ValuesAboveTheBoundAreKeptAsideUnreadAndNeverWritten)
{
    QTemporaryDir root;
    const qint64 bound = FolderCloudKeyValueStore::maximumValueSize;
    // A sparse gigabyte at the hosts key, a value exactly at the bound at
    // the tombstones key.
    {
        QFile huge(root.filePath(FolderCloudKeyValueStore::fileNameForKey(hostsKey)));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // resize sets the file's length without writing its bytes.
        ASSERT_TRUE(huge.resize(qint64(1) << 30));
    }
    ASSERT_TRUE(StoreFile::write(root.filePath(FolderCloudKeyValueStore::fileNameForKey(tombstonesKey)),
                                 QByteArray(bound, 'x')));

    FolderCloudKeyValueStore store(root.path());
    // A file over maximumValueSize is not read. It reads as no value and is renamed to
    // hosts.v1.value.unreadable-<suffix> at its full size, while a file of exactly the bound is
    // read whole.
    EXPECT_FALSE(store.data(hostsKey).has_value());
    const QStringList aside = QDir(root.path()).entryList({QStringLiteral("hosts.v1.value.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(root.filePath(aside.first())).size(), qint64(1) << 30);
    EXPECT_EQ(store.data(tombstonesKey).value_or(QByteArray()).size(), bound);

    // A larger value is refused: the key keeps what it held.
    store.setData("[]", hostsKey);
    store.setData(QByteArray(bound + 1, 'y'), hostsKey);
    EXPECT_EQ(store.data(hostsKey), QByteArray("[]"));
}

// Killed writes leave "<value file>.ottavel-new-XXXXXX" files, which a sync
// tool would copy to every device: the store removes them when it is made,
// and nothing else of the folder (a person's backup beside a value, files of
// the older "<value file>.XXXXXX" form).
TEST(FolderCloudKeyValueStore, StartRemovesTheNewFilesOfKilledWritesOnly)
{
    QTemporaryDir folder;
    // A file is removed only when its name is the exact value-file name of a decodable key plus
    // the new-file suffix. A hidden prefix, a base that is not a key such as notes.txt, or a
    // conflict name like "hosts.v1 (2)" keeps the file.
    const QStringList abandoned = {QStringLiteral("hosts.v1.value.ottavel-new-Ab12Cd"),
                                   QStringLiteral("hostTombstones.v1.value.ottavel-new-9zZ9zZ"),
                                   QStringLiteral("%2E..value.ottavel-new-Qq11Ww")};
    const QStringList kept = {QStringLiteral("hosts.v1.value"),
                              QStringLiteral("hosts.v1.value.sync-conflict"),
                              QStringLiteral("hosts.v1.value.backup"),
                              QStringLiteral("hosts.v1.value.Ab12Cd"),
                              QStringLiteral("notes.txt.ottavel-new-Ab12Cd"),
                              QStringLiteral(".hosts.v1.value.ottavel-new-Ab12Cd"),
                              QStringLiteral("hosts.v1 (2).value.ottavel-new-Ab12Cd"),
                              QStringLiteral(".syncthing.hosts.v1.value.tmp")};
    for (const QString &name : abandoned + kept)
        ASSERT_TRUE(StoreFile::write(folder.filePath(name), "[]")) << name.toStdString();

    FolderCloudKeyValueStore store(folder.path());
    QStringList expected = kept;
    expected.sort();
    // Hidden and system entries are listed too, so no file is missed, and both lists are sorted
    // the same way before they are compared.
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    EXPECT_EQ(left, expected);
    // The value file beside the removed leftovers is still read.
    EXPECT_EQ(store.data(hostsKey), QByteArray("[]"));
}
