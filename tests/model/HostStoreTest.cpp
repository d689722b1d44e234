/*
 * Tests HostStore through a HostStoreDevice fixture that pairs a data folder with a folder-backed
 * cloud store, each test under its own temporary root alongside scoped user defaults and a scoped
 * secret store. Upserts are checked for restamping, name sorting, writing the hosts file and
 * pushing the same bytes to the cloud. Deletes are checked for detaching dependent hosts, clearing
 * keychain and tmux entries, and recording tombstones that a later upsert lifts. Loading is
 * checked for reading without rewriting, moving undecodable or oversized files aside, and giving
 * repeated ids stable ids of their own. QML access and the size bound on changes are covered too.
 */
#include "stores/HostStore.h"

#include "secrets/KeychainSecrets.h"
#include "secrets/KeyringRemovals.h"
#include "stores/LastTmuxSession.h"
#include "common/TextBounds.h"
#include "common/UuidText.h"
#include "platform/StoreFile.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps the store's order, so a test can check sorting by comparing against a plain name list.
QStringList namesOf(const QList<Host> &hosts)
{
    QStringList names;
    for (const Host &host : hosts)
        names << host.name;
    return names;
}

// Waits until the clock has moved past `date`, so that the next change is
// stamped strictly later.
void waitForClockAfter(const QDateTime &date)
{
    // qWaitFor keeps processing events until the UTC clock passes `date`; a fatal gtest failure
    // here returns only from this helper, not from the calling test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentDateTimeUtc() > date; }));
}

// The files that a store moved aside in its folder.
QStringList asideFiles(const QString &folder)
{
    // Matches any file in the folder whose name contains ".unreadable-"; the load test relies on
    // the moved hosts file starting with "hosts.json.unreadable-".
    return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

// Members are built in declaration order and torn down in reverse, so the temporary root outlives
// the scoped defaults and secrets.
class HostStoreTest : public ::testing::Test
{
protected:
    QString dataFolder() const { return m_root.filePath(QStringLiteral("data")); }
    QString cloudFolder() const { return m_root.filePath(QStringLiteral("cloud")); }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed, so each
    // test starts with empty data and cloud folders.
    QTemporaryDir m_root;
    ScopedUserDefaults m_defaults;
    ScopedSecretStore m_secrets;
};

} // namespace

TEST_F(HostStoreTest, UpsertStampsSortsWritesAndPushes)
{
    HostStoreDevice device(dataFolder(), cloudFolder());
    // The spy is created only after this wait, so it counts just the signals from the two upserts
    // below.
    ASSERT_TRUE(device.waitForCloudValues());
    QSignalSpy changed(&device.store, &HostStore::hostsChanged);

    const QDateTime before = QDateTime::currentDateTimeUtc();
    Host beta = testHost(2, QStringLiteral("beta"));
    // This future stamp is not kept: the loop below requires every modifiedAt to fall between
    // `before` and now.
    beta.modifiedAt = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    device.store.upsert(beta);
    device.store.upsert(testHost(1, QStringLiteral("alpha")));

    EXPECT_EQ(changed.size(), 2);
    const QList<Host> hosts = device.store.hosts();
    EXPECT_EQ(namesOf(hosts), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    for (const Host &host : hosts) {
        EXPECT_GE(host.modifiedAt, before);
        EXPECT_LE(host.modifiedAt, QDateTime::currentDateTimeUtc());
    }
    // The file must decode to exactly the in-memory list, sorted and restamped.
    EXPECT_EQ(Host::listFromJson(device.hostsFile().value_or(QByteArray())), hosts);
    EXPECT_FALSE(device.tombstonesFile().has_value()) << "no host was deleted";
    // The push is asynchronous, so this polls for up to cloudTimeoutMs until the cloud holds
    // byte-for-byte the same data as the file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return device.cloudHosts() == device.hostsFile(); }, cloudTimeoutMs));

    // An existing id is replaced, then the list is sorted again.
    beta.name = QStringLiteral("aardvark");
    // Same id as the earlier beta, so it replaces it rather than adding a third host, and
    // "aardvark" now sorts ahead of "alpha".
    device.store.upsert(beta);
    EXPECT_EQ(namesOf(device.store.hosts()), (QStringList{QStringLiteral("aardvark"), QStringLiteral("alpha")}));
}

TEST_F(HostStoreTest, DeleteCleansUpAndLeavesATombstone)
{
    HostStoreDevice device(dataFolder(), cloudFolder());
    const Host jump = testHost(1, QStringLiteral("jump"));
    Host target = testHost(2, QStringLiteral("target"));
    target.jumpHostID = jump.id;
    const Host other = testHost(3, QStringLiteral("other"));
    for (const Host &host : {jump, target, other})
        device.store.upsert(host);
    // Only jump and other get secrets and a tmux session; other's surviving entries show that
    // cleanup touches just the deleted id.
    for (const QUuid &id : {jump.id, other.id}) {
        KeychainSecrets::save(QStringLiteral("secret"), KeychainSecrets::account(id, KeychainSecretKind::password),
                              false, false);
        KeychainSecrets::saveHostKeyFingerprint(QStringLiteral("SHA256:x"), id);
        rememberLastTmuxSession(QStringLiteral("work"), id);
    }
    const QDateTime targetModified = findHost(device.store.hosts(), target.id)->modifiedAt;
    // Ensures that detaching target from its deleted jump host gives it a modifiedAt strictly
    // later than the one read here.
    waitForClockAfter(targetModified);

    // Keyring removal finishes asynchronously, so the spy is set before the delete, and wait()
    // below blocks until idle is emitted.
    QSignalSpy removed(KeyringRemovals::shared(), &KeyringRemovals::idle);
    device.store.deleteHost(jump.id);

    const QList<Host> hosts = device.store.hosts();
    EXPECT_EQ(namesOf(hosts), (QStringList{QStringLiteral("other"), QStringLiteral("target")}));
    const Host *detached = findHost(hosts, target.id);
    EXPECT_FALSE(detached->jumpHostID.has_value());
    EXPECT_GT(detached->modifiedAt, targetModified);
    // The tombstone carries the same instant that was stamped on the detached host.
    EXPECT_EQ(device.store.tombstones(), (HostTombstoneMap{{jump.id, detached->modifiedAt}}));
    EXPECT_EQ(HostTombstones::decode(device.tombstonesFile().value_or(QByteArray())), device.store.tombstones());
    ASSERT_TRUE(removed.wait());
    for (KeychainSecretKind kind : {KeychainSecretKind::password, KeychainSecretKind::hostKeyFingerprint}) {
        EXPECT_EQ(KeychainSecrets::readResult(KeychainSecrets::account(jump.id, kind)).status,
                  KeychainSecrets::Status::NotFound);
        EXPECT_TRUE(KeychainSecrets::readResult(KeychainSecrets::account(other.id, kind)).isFound());
    }
    EXPECT_FALSE(lastTmuxSession(jump.id).has_value());
    EXPECT_EQ(lastTmuxSession(other.id), QStringLiteral("work"));

    // An id that is not in the list still leaves a tombstone and its cleanup.
    const QUuid unknown = testHostId(9);
    rememberLastTmuxSession(QStringLiteral("old"), unknown);
    QSignalSpy changed(&device.store, &HostStore::hostsChanged);
    device.store.deleteHost(unknown);
    // The list is unchanged, so no signal fires, yet the tombstone and tmux cleanup still happen
    // and the file then holds two tombstones.
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(device.store.tombstones().contains(unknown));
    EXPECT_FALSE(lastTmuxSession(unknown).has_value());
    EXPECT_EQ(HostTombstones::decode(device.tombstonesFile().value_or(QByteArray()))->size(), 2);

    // Saving a host under a deleted id lifts its tombstone, in the file too.
    device.store.upsert(testHost(9, QStringLiteral("back")));
    EXPECT_FALSE(device.store.tombstones().contains(unknown));
    EXPECT_FALSE(HostTombstones::decode(device.tombstonesFile().value_or(QByteArray()))->contains(unknown));
    EXPECT_TRUE(QTest::qWaitFor([&] { return device.cloudTombstones() == device.tombstonesFile(); }, cloudTimeoutMs));
}

TEST_F(HostStoreTest, MarkConnectedRecordsOnlyLaterConnections)
{
    HostStoreDevice device(dataFolder(), cloudFolder());
    const Host host = testHost(1, QStringLiteral("web"));
    device.store.upsert(host);
    const QDateTime modified = device.store.hosts().first().modifiedAt;
    const QDateTime connected = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

    device.store.markConnected(host.id, connected);
    EXPECT_EQ(device.store.hosts().first().lastConnectedAt, connected);
    // Recording a connection leaves modifiedAt untouched.
    EXPECT_EQ(device.store.hosts().first().modifiedAt, modified);
    EXPECT_EQ(Host::listFromJson(device.hostsFile().value_or(QByteArray())), device.store.hosts());

    // With the file gone, any write would bring it back.
    ASSERT_TRUE(QFile::remove(device.store.fileName()));
    QSignalSpy changed(&device.store, &HostStore::hostsChanged);
    // An equal date, an earlier date and an id not in the store: each call must change nothing and
    // write nothing.
    const struct {
        QUuid id;
        QDateTime date;
    } ignored[] = {
        {host.id, connected},
        {host.id, connected.addSecs(-60)},
        {testHostId(7), connected.addSecs(60)},
    };
    for (const auto &call : ignored)
        device.store.markConnected(call.id, call.date);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(device.hostsFile().has_value());
    EXPECT_EQ(device.store.hosts().first().lastConnectedAt, connected);

    // A strictly later connection is accepted and brings the file back.
    device.store.markConnected(host.id, connected.addSecs(60));
    EXPECT_EQ(device.store.hosts().first().lastConnectedAt, connected.addSecs(60));
    EXPECT_TRUE(device.hostsFile().has_value());
}

TEST_F(HostStoreTest, LoadsSortedHostsAndTombstonesWithoutWriting)
{
    const QUuid deleted = testHostId(5);
    const QByteArray hostsBytes
        = Host::listToJson({testHost(2, QStringLiteral("beta")), testHost(1, QStringLiteral("alpha"))});
    // The tombstone file is a flat array of id and seconds pairs; here the same id appears twice
    // in different letter cases, and only one entry survives, with 20.5, the later and larger
    // value.
    const QByteArray tombstoneBytes = QByteArray("[\"") + UuidText::toString(deleted).toLatin1() + "\",10,\""
                                      + UuidText::toString(deleted).toLower().toLatin1() + "\",20.5]";
    ASSERT_TRUE(StoreFile::write(dataFolder() + QStringLiteral("/hosts.json"), hostsBytes));
    ASSERT_TRUE(StoreFile::write(dataFolder() + QStringLiteral("/host-tombstones.json"), tombstoneBytes));

    HostStoreDevice device(dataFolder(), cloudFolder());
    EXPECT_EQ(namesOf(device.store.hosts()), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(device.store.tombstones(), (HostTombstoneMap{{deleted, ReferenceDate::fromSecondsSinceEpoch(20.5)}}));
    ASSERT_TRUE(device.waitForCloudValues());
    // Both files keep their original bytes even though the hosts were stored unsorted, showing
    // that loading does not rewrite them.
    EXPECT_EQ(device.hostsFile(), hostsBytes);
    EXPECT_EQ(device.tombstonesFile(), tombstoneBytes);
}

// Files that do not decode, or that are larger than any store (one host
// whose name alone is that large), are kept aside, and the app starts.
TEST_F(HostStoreTest, UndecodableAndOversizedFilesAreKeptAsideAndTheStoreStartsEmpty)
{
    const Host good = testHost(1, QStringLiteral("good"));
    QJsonObject badHost = good.toJson();
    // This value is not accepted by the decoder, and because the good host is not loaded either,
    // the whole file is rejected, not just the bad entry.
    badHost.insert(QStringLiteral("authMethod"), QStringLiteral("keyboardInteractive"));
    const QString id = UuidText::toString(good.id);
    // A name of maximumStoreSize characters makes the encoded list larger than the bound; the
    // tombstone case is padded with spaces to the same length.
    const Host huge = testHost(3, QString(StoreFile::maximumStoreSize, u'n'));
    const struct {
        QByteArray hosts;
        QByteArray tombstones;
    } cases[] = {
        {"{not json", "[\"" + id.toLatin1() + "\",1,\"" + id.toLatin1() + "\"]"},
        {"{}", "[\"not-a-uuid\",1]"},
        {"[" + QJsonDocument(good.toJson()).toJson() + "," + QJsonDocument(badHost).toJson() + "]",
         "[\"" + id.toLatin1() + "\",\"1\"]"},
        {Host::listToJson({huge}), "[" + QByteArray(StoreFile::maximumStoreSize, ' ') + "]"},
    };
    for (const auto &c : cases) {
        // Each case gets its own root, so files moved aside by one case are not counted in the
        // next.
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("data"));
        ASSERT_TRUE(StoreFile::write(folder + QStringLiteral("/hosts.json"), c.hosts));
        ASSERT_TRUE(StoreFile::write(folder + QStringLiteral("/host-tombstones.json"), c.tombstones));

        HostStoreDevice device(folder, root.filePath(QStringLiteral("cloud")));
        EXPECT_TRUE(device.store.hosts().isEmpty()) << c.hosts.left(100).toStdString();
        EXPECT_TRUE(device.store.tombstones().isEmpty()) << c.tombstones.left(100).toStdString();
        // Saving after a failed load writes a fresh hosts file, and the files moved aside must
        // survive that write.
        device.store.upsert(testHost(2, QStringLiteral("new")));

        // The new state is saved; what the person had is still there.
        EXPECT_EQ(namesOf(Host::listFromJson(device.hostsFile().value_or(QByteArray())).value_or(QList<Host>())),
                  QStringList{QStringLiteral("new")});
        EXPECT_FALSE(device.tombstonesFile().has_value()) << "no host was deleted";
        const QStringList aside = asideFiles(folder);
        // Exactly one file set aside for hosts and one for tombstones.
        ASSERT_EQ(aside.size(), 2) << aside.join(u' ').toStdString();
        for (const QString &name : aside) {
            const QByteArray expected = name.startsWith(u"hosts.json.unreadable-") ? c.hosts : c.tombstones;
            QFile file(folder + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The moved-aside copy holds the original bytes unchanged.
            EXPECT_TRUE(file.readAll() == expected) << name.toStdString();
        }
    }

    // Missing files are simply an empty store.
    HostStoreDevice fresh(dataFolder(), cloudFolder());
    EXPECT_TRUE(fresh.store.hosts().isEmpty());
    EXPECT_TRUE(asideFiles(dataFolder()).isEmpty());
}

// A host that repeats an earlier host's id, in the file or in the cloud, is
// kept under an id of its own: the same one at every start and on every
// device, so a copy is never lost and never doubled. The file then holds
// every host.
TEST_F(HostStoreTest, AHostRepeatingAnEarlierHostsIdIsKeptUnderAnIdOfItsOwn)
{
    // Id 1 is used three times; only the first host should keep it.
    const QList<Host> written{testHost(1, QStringLiteral("first")), testHost(1, QStringLiteral("copy")),
                              testHost(2, QStringLiteral("other")), testHost(1, QStringLiteral("copy again"))};
    ASSERT_TRUE(StoreFile::write(dataFolder() + QStringLiteral("/hosts.json"), Host::listToJson(written)));
    const auto idsByName = [](const QList<Host> &hosts) {
        QHash<QString, QUuid> ids;
        for (const Host &host : hosts)
            ids.insert(host.name, host.id);
        return ids;
    };
    QHash<QString, QUuid> ids;
    {
        HostStoreDevice device(dataFolder(), cloudFolder());
        ids = idsByName(device.store.hosts());
        ASSERT_EQ(ids.size(), 4);
        EXPECT_EQ(ids.value(QStringLiteral("first")), testHostId(1));
        EXPECT_EQ(ids.value(QStringLiteral("other")), testHostId(2));
        // All four ids are distinct, so neither copy merged with another host.
        EXPECT_EQ(QSet<QUuid>(ids.cbegin(), ids.cend()).size(), 4);
        // Unlike a clean load, the file is rewritten here so that it records the ids assigned to
        // the repeats.
        EXPECT_EQ(Host::listFromJson(device.hostsFile().value_or(QByteArray())), device.store.hosts());
        EXPECT_TRUE(QTest::qWaitFor([&] { return device.cloudHosts() == device.hostsFile(); }, cloudTimeoutMs));
        EXPECT_TRUE(asideFiles(dataFolder()).isEmpty());
    }
    HostStoreDevice again(dataFolder(), cloudFolder());
    // A second start yields the same id for every name.
    EXPECT_EQ(idsByName(again.store.hosts()), ids);

    // The same list reaching a new device through the cloud.
    QTemporaryDir elsewhere;
    // A new device with an empty data folder gets the original list only through the cloud key.
    FolderCloudKeyValueStore(elsewhere.filePath(QStringLiteral("cloud")))
        .setData(Host::listToJson(written), HostStore::cloudHostsKey);
    HostStoreDevice fresh(elsewhere.filePath(QStringLiteral("data")), elsewhere.filePath(QStringLiteral("cloud")));
    // Hosts arriving through the cloud must end up with the same ids as those assigned from the
    // file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return idsByName(fresh.store.hosts()) == ids; }, cloudTimeoutMs));
}

TEST_F(HostStoreTest, HostsAreReadableFromQml)
{
    HostStoreDevice device(dataFolder(), cloudFolder());
    device.store.upsert(testHost(1, QStringLiteral("web")));
    QQmlEngine engine;
    // Without C++ ownership the JavaScript engine could delete the store, which the device owns.
    QQmlEngine::setObjectOwnership(&device.store, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("store"), engine.newQObject(&device.store));
    const QJSValue names = engine.evaluate(QStringLiteral("store.hosts.map(h => h.name + ':' + h.port).join()"));
    // The single host appears as a JavaScript array element with its name and port, which is 22
    // for testHost.
    EXPECT_EQ(names.toString(), QStringLiteral("web:22"));
}

// No change makes the host list larger than the store reads back: an import
// past the bound is refused whole, saying how many of its hosts fit, and
// those then go in, and read back.
TEST_F(HostStoreTest, ChangesThatWouldOutgrowTheReadBoundAreRefusedSayingHowManyFit)
{
    using namespace Qt::StringLiterals;
    // Leaves eight characters of the name bound for the numeric prefix, which is at most five
    // digits here.
    const QString filler(TextBounds::name - 8, u'x');
    QList<Host> hosts;
    // Sixteen thousand hosts, each carrying two long strings, make the encoded list exceed the
    // bound.
    for (uint i = 1; i <= 16'000; ++i)
        hosts << testHost(i, QString::number(i) + filler, filler + u".example"_s);
    qsizetype fitting = 0;
    {
        HostStoreDevice device(dataFolder(), cloudFolder());
        const std::optional<QString> refusal = device.store.upsertAll(hosts);
        ASSERT_TRUE(refusal.has_value());
        // The message gives both counts with thousands separators, and the stated limit matches
        // StoreFile::maximumStoreSize.
        const QRegularExpressionMatch match =
            QRegularExpression(u"^These 16,000 hosts would make your host list larger than 32 MiB, more than Ottavel "
                               u"reads back at start, so none was saved. ([0-9,]+) of them fit; choose fewer and try "
                               u"again.$"_s)
                .match(*refusal);
        ASSERT_TRUE(match.hasMatch()) << refusal->toStdString();
        // Commas are removed before parsing, for example "12,345" becomes 12345.
        fitting = match.captured(1).remove(u',').toLongLong();
        EXPECT_GT(fitting, 10'000);
        EXPECT_LT(fitting, 16'000);
        // The refusal is all or nothing: none of the hosts is kept.
        EXPECT_TRUE(device.store.hosts().isEmpty());

        // An empty optional means the import was accepted; the prefix of the stated size must
        // succeed.
        EXPECT_FALSE(device.store.upsertAll(hosts.first(fitting)));
        // The written file stays within the bound the loader enforces.
        EXPECT_LE(QFileInfo(device.store.fileName()).size(), StoreFile::maximumStoreSize);
    }
    HostStoreDevice device(dataFolder(), cloudFolder());
    // A fresh start reads every saved host back and moves no file aside.
    EXPECT_EQ(device.store.hosts().size(), fitting);
    EXPECT_TRUE(asideFiles(dataFolder()).isEmpty());
}
