#include "stores/HostStore.h"

#include "secrets/KeychainSecrets.h"
#include "secrets/KeyringRemovals.h"
#include "stores/LastTmuxSession.h"
#include "platform/StoreFile.h"
#include "stores/StoreProblemText.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedStoreKeeper.h"
#include "support/ScopedUserDefaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QDateTime at(double secondsSince2001)
{
    return ReferenceDate::fromSecondsSinceEpoch(secondsSince2001);
}

Host hostAt(uint id, const QString &name, double modified, std::optional<double> connected = std::nullopt)
{
    Host host = testHost(id, name);
    host.modifiedAt = at(modified);
    if (connected)
        host.lastConnectedAt = at(*connected);
    return host;
}

QByteArray indented(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented);
}

class HostStoreCloudTest : public ::testing::Test
{
protected:
    QString folder(const char *name) const { return m_root.filePath(QString::fromLatin1(name)); }

    // Writes the cloud values the way another device would have left them.
    void putInCloud(const QString &key, const QByteArray &bytes)
    {
        ASSERT_TRUE(StoreFile::write(folder("cloud") + u'/' + FolderCloudKeyValueStore::fileNameForKey(key), bytes));
    }
    void putLocalFiles(const QList<Host> &hosts, const HostTombstoneMap &tombstones)
    {
        ASSERT_TRUE(StoreFile::write(folder("data") + QStringLiteral("/hosts.json"), Host::listToJson(hosts)));
        ASSERT_TRUE(StoreFile::write(folder("data") + QStringLiteral("/host-tombstones.json"),
                                     HostTombstones::encode(tombstones)));
    }

    QTemporaryDir m_root;
    ScopedUserDefaults m_defaults;
    ScopedSecretStore m_secrets;
    ScopedStoreKeeper m_keeper;
};

QJsonObject recordOf(const Host &host)
{
    return QJsonDocument::fromJson(Host::listToJson({host})).array().first().toObject();
}

QJsonArray arrayOf(const std::optional<QByteArray> &value)
{
    return QJsonDocument::fromJson(value.value_or(QByteArray())).array();
}

// What the keeper was told of cloud values, in order.
QList<StoreSetAside> cloudNotices(StoreKeeper &keeper)
{
    QList<StoreSetAside> told = keeper.setAsideFiles();
    told.removeIf([](const StoreSetAside &notice) { return notice.origin != StoreSetAside::Origin::cloudValue; });
    return told;
}

bool converged(const HostStoreDevice &a, const HostStoreDevice &b)
{
    return a.store.hosts() == b.store.hosts() && a.store.tombstones() == b.store.tombstones();
}

} // namespace

TEST(HostStoreMerge, LaterCopyWinsWholeAndTheLaterConnectionIsKept)
{
    const struct {
        Host local;
        Host remote;
        QString name;
        std::optional<QDateTime> lastConnectedAt;
    } rows[] = {
        {hostAt(1, "local", 100, 150), hostAt(1, "remote", 200), "remote", at(150)},
        {hostAt(1, "local", 300), hostAt(1, "remote", 200, 250), "local", at(250)},
        {hostAt(1, "local", 100, 120), hostAt(1, "remote", 100, 110), "local", at(120)},
        {hostAt(1, "local", 100, 90), hostAt(1, "remote", 200, 80), "remote", at(90)},
        {hostAt(1, "local", 100), hostAt(1, "remote", 100), "local", std::nullopt},
    };
    for (const auto &row : rows) {
        const Host merged = HostStore::mergeHost(row.local, row.remote);
        EXPECT_EQ(merged.name, row.name);
        EXPECT_EQ(merged.modifiedAt, row.name == u"local" ? row.local.modifiedAt : row.remote.modifiedAt);
        EXPECT_EQ(merged.lastConnectedAt, row.lastConnectedAt) << row.name.toStdString();
    }
}

TEST_F(HostStoreCloudTest, FirstStartSeedsAnEmptyCloudEvenWithNothingLocal)
{
    HostStoreDevice device(folder("data"), folder("cloud"));
    ASSERT_TRUE(device.waitForCloudValues());
    EXPECT_EQ(device.cloudHosts(), QByteArray("[]"));
    EXPECT_EQ(device.cloudTombstones(), QByteArray("[]"));
    // Seeding writes no local file.
    EXPECT_FALSE(device.hostsFile().has_value());
}

TEST_F(HostStoreCloudTest, AnEmptyCloudListIsMergedNotSeeded)
{
    putInCloud(HostStore::cloudHostsKey, "[]");
    {
        HostStoreDevice device(folder("empty"), folder("cloud"));
        device.store.mergeFromCloud();
        EXPECT_EQ(device.cloudHosts(), QByteArray("[]"));
        EXPECT_FALSE(device.cloudTombstones().has_value());
        EXPECT_FALSE(device.hostsFile().has_value());
    }

    // Local hosts that the cloud lacks are pushed, but nothing local changes.
    const Host web = hostAt(1, "web", 100);
    putLocalFiles({web}, {});
    const QByteArray localBytes = StoreFile::read(folder("data") + QStringLiteral("/hosts.json")).value();
    HostStoreDevice device(folder("data"), folder("cloud"));
    QSignalSpy changed(&device.store, &HostStore::hostsChanged);
    device.store.mergeFromCloud();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(device.store.hosts(), QList<Host>{web});
    EXPECT_EQ(device.hostsFile(), localBytes);
    EXPECT_EQ(device.cloudHosts(), localBytes);
}

TEST_F(HostStoreCloudTest, EmptyDeviceTakesTheCloudListAndPushesItBackSorted)
{
    const QList<Host> remote{hostAt(2, "beta", 100), hostAt(1, "alpha", 100)};
    putInCloud(HostStore::cloudHostsKey, Host::listToJson(remote));

    HostStoreDevice device(folder("data"), folder("cloud"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.store.hosts().size() == 2; }, cloudTimeoutMs));
    EXPECT_EQ(device.store.hosts(), (QList<Host>{remote[1], remote[0]}));
    EXPECT_EQ(device.hostsFile(), Host::listToJson(device.store.hosts()));
    EXPECT_FALSE(device.tombstonesFile().has_value()) << "no host was deleted";
    EXPECT_EQ(device.cloudHosts(), device.hostsFile());
    EXPECT_EQ(device.cloudTombstones(), QByteArray("[]"));
}

TEST_F(HostStoreCloudTest, MergeKeepsNewerCopiesAndHonoursTombstones)
{
    const QList<Host> local{
        hostAt(1, "edited here", 300),
        hostAt(2, "older here", 100, 150),
        hostAt(3, "tie here", 100),
        hostAt(4, "deleted there", 400),
        hostAt(5, "edited after deletion", 500),
    };
    putLocalFiles(local, {{testHostId(7), at(10)}, {testHostId(8), at(30)}});
    const QList<Host> remote{
        hostAt(1, "edited there", 200),
        hostAt(2, "newer there", 200),
        hostAt(3, "tie there", 100),
        hostAt(6, "only there", 100),
    };
    const HostTombstoneMap remoteTombstones{
        {testHostId(4), at(400)}, {testHostId(5), at(450)}, {testHostId(7), at(20)}, {testHostId(8), at(5)}};
    putInCloud(HostStore::cloudHostsKey, Host::listToJson(remote));
    putInCloud(HostStore::cloudTombstonesKey, HostTombstones::encode(remoteTombstones));

    HostStoreDevice device(folder("data"), folder("cloud"));
    device.store.mergeFromCloud();

    QList<Host> expected{local[0], remote[1], local[2], local[4], remote[3]};
    expected[1].lastConnectedAt = at(150);
    Host::sortByHostOrder(expected);
    EXPECT_EQ(device.store.hosts(), expected);
    const HostTombstoneMap tombstones{
        {testHostId(4), at(400)}, {testHostId(5), at(450)}, {testHostId(7), at(20)}, {testHostId(8), at(30)}};
    EXPECT_EQ(device.store.tombstones(), tombstones);
    EXPECT_EQ(device.hostsFile(), Host::listToJson(expected));
    EXPECT_EQ(device.tombstonesFile(), HostTombstones::encode(tombstones));
    EXPECT_EQ(device.cloudHosts(), device.hostsFile());
    EXPECT_EQ(device.cloudTombstones(), device.tombstonesFile());
}

TEST_F(HostStoreCloudTest, AHostDeletedOnAnotherDeviceTakesItsSecretsHereToo)
{
    const Host kept = hostAt(1, "kept", 100);
    const Host deleted = hostAt(2, "deleted there", 100);
    putLocalFiles({kept, deleted}, {});
    putInCloud(HostStore::cloudHostsKey, Host::listToJson({kept}));
    putInCloud(HostStore::cloudTombstonesKey, HostTombstones::encode({{deleted.id, at(200)}}));
    const KeychainSecretKind kinds[] = {KeychainSecretKind::password, KeychainSecretKind::privateKey,
                                        KeychainSecretKind::passphrase, KeychainSecretKind::hostKeyFingerprint};
    for (const QUuid &id : {kept.id, deleted.id}) {
        for (KeychainSecretKind kind : kinds)
            KeychainSecrets::save(QStringLiteral("secret"), KeychainSecrets::account(id, kind), false, false);
        rememberLastTmuxSession(QStringLiteral("work"), id);
    }

    QSignalSpy removed(KeyringRemovals::shared(), &KeyringRemovals::idle);
    HostStoreDevice device(folder("data"), folder("cloud"));
    device.store.mergeFromCloud();

    EXPECT_EQ(device.store.hosts(), QList<Host>{kept});
    ASSERT_TRUE(removed.wait());
    for (KeychainSecretKind kind : kinds) {
        EXPECT_EQ(KeychainSecrets::readResult(KeychainSecrets::account(deleted.id, kind)).status,
                  KeychainSecrets::Status::NotFound);
        EXPECT_TRUE(KeychainSecrets::readResult(KeychainSecrets::account(kept.id, kind)).isFound());
    }
    EXPECT_FALSE(lastTmuxSession(deleted.id).has_value());
    EXPECT_EQ(lastTmuxSession(kept.id), QStringLiteral("work"));
}

TEST_F(HostStoreCloudTest, MergeThatChangesNothingPublishesWritesAndPushesNothing)
{
    const QList<Host> hosts{hostAt(1, "web", 100)};
    const HostTombstoneMap tombstones{{testHostId(2), at(50)}};
    putLocalFiles(hosts, tombstones);
    // The same state in another spelling: any push would replace these bytes.
    putInCloud(HostStore::cloudHostsKey, indented(Host::listToJson(hosts)));
    putInCloud(HostStore::cloudTombstonesKey, indented(HostTombstones::encode(tombstones)));

    HostStoreDevice device(folder("data"), folder("cloud"));
    ASSERT_TRUE(QFile::remove(device.store.fileName()));
    QSignalSpy changed(&device.store, &HostStore::hostsChanged);
    device.store.mergeFromCloud();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(device.hostsFile().has_value());
    EXPECT_EQ(device.cloudHosts(), indented(Host::listToJson(hosts)));
    EXPECT_EQ(device.cloudTombstones(), indented(HostTombstones::encode(tombstones)));
}

TEST_F(HostStoreCloudTest, CopiesEditedAtTheSameInstantAreNotPushedBack)
{
    // Each device keeps its own copy on a tie; pushing it back would make two
    // devices overwrite each other forever.
    putLocalFiles({hostAt(1, "mine", 100)}, {});
    const QByteArray theirs = indented(Host::listToJson({hostAt(1, "theirs", 100)}));
    putInCloud(HostStore::cloudHostsKey, theirs);
    putInCloud(HostStore::cloudTombstonesKey, "[]");

    HostStoreDevice device(folder("data"), folder("cloud"));
    device.store.mergeFromCloud();
    EXPECT_EQ(device.store.hosts().value(0).name, QStringLiteral("mine"));
    EXPECT_EQ(device.cloudHosts(), theirs);
}

TEST_F(HostStoreCloudTest, ACloudCopyOverwrittenWithLessIsRepaired)
{
    HostStoreDevice device(folder("data"), folder("cloud"));
    device.store.upsert(testHost(1, QStringLiteral("web")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.cloudHosts() == device.hostsFile(); }, cloudTimeoutMs));

    // Another device that had not seen that push writes its older state.
    FolderCloudKeyValueStore otherDevice(folder("cloud"));
    otherDevice.setData("[]", HostStore::cloudHostsKey);
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherDevice.data(HostStore::cloudHostsKey) == device.hostsFile(); },
                                cloudTimeoutMs));
}

TEST_F(HostStoreCloudTest, TwoDevicesOnOneCloudFolderConverge)
{
    HostStoreDevice a(folder("a"), folder("cloud"));
    HostStoreDevice b(folder("b"), folder("cloud"));
    ASSERT_TRUE(a.waitForCloudValues());
    const auto waitUntil = [&](const std::function<bool()> &condition) {
        return QTest::qWaitFor([&] { return converged(a, b) && condition(); }, cloudTimeoutMs);
    };

    for (uint id = 1; id <= 4; ++id)
        a.store.upsert(testHost(id, QStringLiteral("host %1").arg(id)));
    ASSERT_TRUE(waitUntil([&] { return b.store.hosts().size() == 4; }));

    Host renamed = *findHost(b.store.hosts(), testHostId(1));
    renamed.name = QStringLiteral("renamed on b");
    b.store.upsert(renamed);
    ASSERT_TRUE(waitUntil([&] { return findHost(a.store.hosts(), renamed.id)->name == renamed.name; }));

    const QDateTime connected = QDateTime::currentDateTimeUtc();
    a.store.markConnected(testHostId(2), connected);
    ASSERT_TRUE(waitUntil([&] { return findHost(b.store.hosts(), testHostId(2))->lastConnectedAt == connected; }));

    // Deletions on both devices at once.
    a.store.deleteHost(testHostId(3));
    b.store.deleteHost(testHostId(4));
    ASSERT_TRUE(waitUntil([&] { return a.store.hosts().size() == 2 && a.store.tombstones().size() == 2; }));
    EXPECT_EQ(b.store.hosts().size(), 2);

    // A host saved again under a deleted id comes back everywhere; the merge
    // keeps the tombstone, which no longer covers the newer host.
    b.store.upsert(testHost(3, QStringLiteral("host 3 again")));
    ASSERT_TRUE(waitUntil([&] { return findHost(a.store.hosts(), testHostId(3)) != nullptr; }));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return a.store.tombstones().contains(testHostId(3)) && converged(a, b) && a.hostsFile() == b.hostsFile()
               && a.tombstonesFile() == b.tombstonesFile() && a.cloudHosts() == a.hostsFile()
               && a.cloudTombstones() == a.tombstonesFile();
    }, cloudTimeoutMs));
    EXPECT_EQ(findHost(b.store.hosts(), testHostId(3))->name, QStringLiteral("host 3 again"));
    EXPECT_EQ(a.store.hosts().size(), 3);
}

namespace {

// A device running a newer build, reduced to what matters here: its list
// holds a host record this build cannot read, and its merge writes that
// record back whenever the cloud's list lacks it.
struct NewerBuildDevice
{
    explicit NewerBuildDevice(const QString &cloudFolder)
        : cloud(cloudFolder)
    {
    }

    static QJsonObject record()
    {
        QJsonObject host = QJsonDocument::fromJson(Host::listToJson({testHost(50, QStringLiteral("newer"))}))
                               .array()
                               .first()
                               .toObject();
        host.insert(QStringLiteral("authMethod"), QStringLiteral("securityKey"));
        return host;
    }

    void merge()
    {
        QJsonArray list = QJsonDocument::fromJson(cloud.data(HostStore::cloudHostsKey).value_or("[]")).array();
        if (list.contains(record()))
            return;
        list.append(record());
        cloud.setData(QJsonDocument(list).toJson(QJsonDocument::Compact), HostStore::cloudHostsKey);
        ++writes;
    }

    bool cloudHoldsTheRecord() const
    {
        return QJsonDocument::fromJson(cloud.data(HostStore::cloudHostsKey).value_or("[]")).array().contains(record());
    }

    FolderCloudKeyValueStore cloud;
    int writes = 0;
};

} // namespace

// A record this build cannot read is left out of the merge, and every push
// puts it back as it was: the newer build never has to write it again, and
// once both devices have what they can read, nobody writes.
TEST_F(HostStoreCloudTest, AHostThisBuildCannotReadStaysInTheCloudAndWritesStop)
{
    putLocalFiles({hostAt(1, "here", 100)}, {});
    putInCloud(HostStore::cloudHostsKey, QJsonDocument(QJsonArray{NewerBuildDevice::record()}).toJson());
    putInCloud(HostStore::cloudTombstonesKey, "[]");
    NewerBuildDevice newer(folder("cloud"));
    HostStoreDevice a(folder("data"), folder("cloud"));
    HostStoreDevice b(folder("other"), folder("cloud"));
    const auto mergeRounds = [&] {
        for (int round = 0; round < 3; ++round) {
            a.store.mergeFromCloud();
            newer.merge();
            b.store.mergeFromCloud();
            newer.merge();
        }
    };

    mergeRounds();
    EXPECT_TRUE(newer.cloudHoldsTheRecord());
    EXPECT_EQ(newer.writes, 0);
    EXPECT_EQ(a.store.hosts().size(), 1);
    EXPECT_EQ(b.store.hosts(), a.store.hosts());

    // A real change keeps it too, and from there on nobody writes.
    a.store.upsert(testHost(2, QStringLiteral("added")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrayOf(a.cloudHosts()).size() == 3; }, cloudTimeoutMs));
    mergeRounds();
    EXPECT_EQ(newer.writes, 0);
    EXPECT_TRUE(newer.cloudHoldsTheRecord());
    EXPECT_EQ(b.store.hosts(), a.store.hosts());
    const QByteArray settled = a.cloudHosts().value_or(QByteArray());
    mergeRounds();
    EXPECT_EQ(a.cloudHosts(), settled);
}

// A host from the cloud with a port that the host editor would refuse is
// not taken, whether new here or a later copy of a host kept here, and it
// makes nothing here look behind: nothing is written or pushed for it.
// Hosts beside it are merged, and what is pushed then holds none of them.
TEST_F(HostStoreCloudTest, CloudHostsWithPortsNoOneCanDialAreRefused)
{
    const Host web = hostAt(1, "web", 100);
    putLocalFiles({web}, {});
    QList<Host> refused{hostAt(1, "web on port 0", 200)};
    refused[0].port = 0;
    const qint64 refusedPorts[] = {0, -1, 65536, (qint64(1) << 53) + 1};
    for (uint i = 0; i < std::size(refusedPorts); ++i) {
        refused.append(hostAt(10 + i, "refused", 100));
        refused.last().port = refusedPorts[i];
    }
    const QByteArray refusedOnly = Host::listToJson(refused);
    putInCloud(HostStore::cloudHostsKey, refusedOnly);
    putInCloud(HostStore::cloudTombstonesKey, "[]");

    HostStoreDevice device(folder("data"), folder("cloud"));
    const std::optional<QByteArray> hostsFile = device.hostsFile();
    QSignalSpy changed(&device.store, &HostStore::hostsChanged);
    device.store.mergeFromCloud();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(device.store.hosts(), QList<Host>{web});
    EXPECT_EQ(device.hostsFile(), hostsFile);
    EXPECT_EQ(device.cloudHosts(), refusedOnly);

    QList<Host> remote = refused;
    for (const qint64 port : {1, 65535}) {
        remote.append(hostAt(20 + remote.size(), "accepted", 100));
        remote.last().port = port;
    }
    putInCloud(HostStore::cloudHostsKey, Host::listToJson(remote));
    device.store.mergeFromCloud();
    QList<Host> expected{web, remote.at(remote.size() - 2), remote.last()};
    Host::sortByHostOrder(expected);
    EXPECT_EQ(device.store.hosts(), expected);
    EXPECT_EQ(device.hostsFile(), Host::listToJson(device.store.hosts()));
    // The refused records stay as they were; the later one with web's id
    // keeps that id's place in the cloud.
    QList<Host> pushed = expected;
    pushed.removeIf([&](const Host &host) { return host.id == web.id; });
    QJsonArray expectedCloud = arrayOf(Host::listToJson(pushed));
    for (const Host &host : std::as_const(refused))
        expectedCloud.append(recordOf(host));
    EXPECT_EQ(arrayOf(device.cloudHosts()), expectedCloud);
}

// A date far ahead of this device's clock (a device with a wrong clock, or
// a damaged value) is merged as clockAllowance past now, here and in the
// files. It is not pushed back: a device whose clock is ahead would push its
// own date again, and the two would write for ever.
TEST_F(HostStoreCloudTest, DatesFarAheadAreMergedAsALittlePastNowAndNotPushedBack)
{
    constexpr double farAhead = 9e15;
    Host poisoned = hostAt(3, "ahead here too", farAhead, farAhead);
    putLocalFiles({hostAt(1, "web", 100, 150), hostAt(2, "db", 100), poisoned}, {});
    const QByteArray remoteHosts = Host::listToJson({hostAt(1, "from ahead", farAhead, farAhead), poisoned});
    const QByteArray remoteTombstones = HostTombstones::encode({{testHostId(2), at(farAhead)}});
    putInCloud(HostStore::cloudHostsKey, remoteHosts);
    putInCloud(HostStore::cloudTombstonesKey, remoteTombstones);

    HostStoreDevice device(folder("data"), folder("cloud"));
    const QDateTime earliest = QDateTime::currentDateTimeUtc().addDuration(HostStore::clockAllowance);
    device.store.mergeFromCloud();
    const QDateTime latest = QDateTime::currentDateTimeUtc().addDuration(HostStore::clockAllowance);

    const auto isClamped = [&](const std::optional<QDateTime> &date) {
        return date && *date >= earliest && *date <= latest;
    };
    ASSERT_EQ(device.store.hosts().size(), 2);
    EXPECT_EQ(findHost(device.store.hosts(), testHostId(1))->name, QStringLiteral("from ahead"));
    EXPECT_TRUE(findHost(device.store.hosts(), poisoned.id));
    for (const Host &host : device.store.hosts()) {
        EXPECT_TRUE(isClamped(host.modifiedAt)) << host.name.toStdString();
        EXPECT_TRUE(isClamped(host.lastConnectedAt)) << host.name.toStdString();
    }
    EXPECT_EQ(device.store.tombstones().keys(), QList<QUuid>{testHostId(2)});
    EXPECT_TRUE(isClamped(device.store.tombstones().value(testHostId(2))));
    EXPECT_EQ(device.hostsFile(), Host::listToJson(device.store.hosts()));
    EXPECT_EQ(device.tombstonesFile(), HostTombstones::encode(device.store.tombstones()));
    EXPECT_EQ(device.cloudHosts(), remoteHosts);
    EXPECT_EQ(device.cloudTombstones(), remoteTombstones);
}

// The issue's cloud value: records this build refuses or cannot read are
// left out of the merge, one notice for the merge says so, and every push,
// by this device or another, keeps them in the cloud as they were (keys
// this build does not know included), an older refused copy of a host
// pushed here too.
TEST_F(HostStoreCloudTest, RecordsLeftOutOfTheCloudSurviveEveryPush)
{
    const Host web = hostAt(1, "web", 300);
    putLocalFiles({web}, {});
    QJsonObject lineBreak = recordOf(hostAt(11, "web\n01", 100));
    lineBreak.insert(QStringLiteral("keyOfALaterVersion"), QJsonArray{1, u"two"_s});
    Host zero = hostAt(13, "zero", 100);
    zero.port = 0;
    Host olderRefusedWeb = hostAt(1, "web on port 0", 200);
    olderRefusedWeb.port = 0;
    QJsonObject unreadable = recordOf(hostAt(16, "newer", 100));
    unreadable.insert(QStringLiteral("authMethod"), QStringLiteral("securityKey"));
    const QJsonArray leftOut{lineBreak, recordOf(testHost(12, u"esc"_s, u"host\x1b[31m"_s)), recordOf(zero),
                             unreadable, recordOf(olderRefusedWeb)};
    QJsonArray value = leftOut;
    for (const Host &host : {hostAt(14, "web-01", 100), hostAt(14, "web-02", 100), hostAt(15, "clean", 100)})
        value.append(recordOf(host));
    putInCloud(HostStore::cloudHostsKey, QJsonDocument(value).toJson());
    putInCloud(HostStore::cloudTombstonesKey, "[]");

    const auto keepsTheLeftOut = [&](const std::optional<QByteArray> &cloud) {
        const QJsonArray array = arrayOf(cloud);
        const auto once = [&](const QJsonValue &record) {
            return std::count(array.begin(), array.end(), record) == 1;
        };
        return std::all_of(leftOut.begin(), leftOut.end(), once);
    };
    HostStoreDevice a(folder("data"), folder("cloud"));
    a.store.mergeFromCloud();
    QStringList names;
    for (const Host &host : a.store.hosts())
        names << host.name;
    EXPECT_EQ(names, (QStringList{u"clean"_s, u"web"_s, u"web-01"_s, u"web-02"_s}));
    EXPECT_TRUE(keepsTheLeftOut(a.cloudHosts())) << a.cloudHosts()->toStdString();
    EXPECT_TRUE(arrayOf(a.cloudHosts()).contains(recordOf(web)));
    EXPECT_EQ(arrayOf(a.cloudHosts()).size(), 9);
    const QList<StoreSetAside> told = cloudNotices(*m_keeper.get());
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0].flaw, StoreSetAside::Flaw::repeatedIDs);
    EXPECT_EQ(told[1].flaw, StoreSetAside::Flaw::refused);
    EXPECT_EQ(told[1].leftOutRecords, 5);
    EXPECT_FALSE(told[1].tookNone);

    // A change here, and a device that takes the list, push it again.
    a.store.upsert(testHost(2, u"added"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrayOf(a.cloudHosts()).size() == 10; }, cloudTimeoutMs));
    EXPECT_TRUE(keepsTheLeftOut(a.cloudHosts()));
    HostStoreDevice b(folder("other"), folder("cloud"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return converged(a, b); }, cloudTimeoutMs));
    b.store.upsert(testHost(3, u"added there"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.store.hosts().size() == 6 && converged(a, b); }, cloudTimeoutMs));
    EXPECT_TRUE(keepsTheLeftOut(a.cloudHosts()));
    EXPECT_EQ(cloudNotices(*m_keeper.get()).size(), 2) << "told once, whichever device read it";
}

// A refused record and a host the app takes may share an id, older or
// later, in the cloud as another device left them: the app takes the host,
// pushes it back beside the refused record, which stays as the notice says,
// and once the cloud holds both nothing is pushed again.
TEST_F(HostStoreCloudTest, ARefusedRecordStaysBesideAHostWithItsID)
{
    const struct {
        const char *name;
        double refusedAt;
        double takenAt;
    } rows[] = {{"refused record older", 100, 200}, {"refused record later", 200, 100}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir root;
        Host refused = hostAt(1, "web on port 0", row.refusedAt);
        refused.port = 0;
        const Host taken = hostAt(1, "web", row.takenAt);
        const QString cloud = root.filePath(u"cloud"_s);
        ASSERT_TRUE(StoreFile::write(cloud + u'/' + FolderCloudKeyValueStore::fileNameForKey(HostStore::cloudHostsKey),
                                     QJsonDocument(QJsonArray{recordOf(refused), recordOf(taken)}).toJson()));
        HostStoreDevice device(root.filePath(u"data"_s), cloud);
        device.store.mergeFromCloud();
        EXPECT_EQ(device.store.hosts(), QList<Host>{taken});
        const QJsonArray pushed = arrayOf(device.cloudHosts());
        EXPECT_EQ(pushed, (QJsonArray{recordOf(taken), recordOf(refused)}));
        const std::optional<QByteArray> settled = device.cloudHosts();
        QSignalSpy changed(&device.store, &HostStore::hostsChanged);
        device.store.mergeFromCloud();
        EXPECT_EQ(device.cloudHosts(), settled);
        EXPECT_EQ(changed.size(), 0);
    }
    const QList<StoreSetAside> told = cloudNotices(*m_keeper.get());
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.first().flaw, StoreSetAside::Flaw::refused);
    EXPECT_EQ(told.first().leftOutRecords, 1);
}

// A newer version's fields in a host record, at the top level and inside
// the terminal profile, with values nested of their own. The record is
// pushed back exactly as it came at start, at a merge that pushes and at an
// edit of another host; once this device edits the host itself, its fields
// are this build's and the unknown ones stay, while a field it removed (the
// group, every profile override) does not come back from the earlier record.
TEST_F(HostStoreCloudTest, FieldsOfANewerVersionOutliveEveryPush)
{
    Host web = hostAt(1, "web", 100);
    web.group = u"prod"_s;
    web.terminalProfile = HostTerminalProfile{.fontSize = 14};
    QJsonObject record = recordOf(web);
    record.insert(u"futureField"_s, QJsonObject{{u"keep"_s, u"me"_s}, {u"list"_s, QJsonArray{1, u"two"_s}}});
    // Tags as this build would not write them: repeated, unnormalised.
    record.insert(u"tags"_s, QJsonArray{u"a"_s, u"a"_s});
    QJsonObject profile = record.value(u"terminalProfile"_s).toObject();
    profile.insert(u"futureProfileKey"_s, QJsonObject{{u"cursor"_s, u"bar"_s}});
    record.insert(u"terminalProfile"_s, profile);
    const Host db = hostAt(2, "db", 100);
    putLocalFiles({db}, {});
    putInCloud(HostStore::cloudHostsKey, QJsonDocument(QJsonArray{record}).toJson());
    putInCloud(HostStore::cloudTombstonesKey, "[]");
    const auto holdsTheRecord = [&](const HostStoreDevice &device) {
        const QJsonArray pushed = arrayOf(device.cloudHosts());
        return std::count(pushed.begin(), pushed.end(), record) == 1;
    };

    // At start: the start-up merge takes web and pushes db beside it.
    HostStoreDevice device(folder("data"), folder("cloud"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrayOf(device.cloudHosts()).size() == 2; }, cloudTimeoutMs));
    EXPECT_TRUE(holdsTheRecord(device)) << device.cloudHosts()->toStdString();

    // At a merge that pushes: another device wrote the list without db.
    putInCloud(HostStore::cloudHostsKey, QJsonDocument(QJsonArray{record}).toJson());
    device.store.mergeFromCloud();
    ASSERT_EQ(arrayOf(device.cloudHosts()).size(), 2);
    EXPECT_TRUE(holdsTheRecord(device)) << device.cloudHosts()->toStdString();

    // At an edit of another host.
    Host renamedDB = db;
    renamedDB.name = u"db-01"_s;
    ASSERT_FALSE(device.store.upsert(renamedDB));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.cloudHosts()->contains("db-01"); }, cloudTimeoutMs));
    EXPECT_TRUE(holdsTheRecord(device)) << device.cloudHosts()->toStdString();

    // At an edit of the host itself.
    Host edited = *findHost(device.store.hosts(), web.id);
    edited.name = u"web-01"_s;
    edited.group.reset();
    edited.terminalProfile.reset();
    ASSERT_FALSE(device.store.upsert(edited));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.cloudHosts()->contains("web-01"); }, cloudTimeoutMs));
    const Host saved = *findHost(device.store.hosts(), web.id);
    QJsonObject expected = recordOf(saved);
    expected.insert(u"futureField"_s, record.value(u"futureField"_s));
    expected.insert(u"terminalProfile"_s, QJsonObject{{u"futureProfileKey"_s, profile.value(u"futureProfileKey"_s)}});
    const QJsonArray pushed = arrayOf(device.cloudHosts());
    EXPECT_TRUE(pushed.contains(expected)) << device.cloudHosts()->toStdString();
    // Read back, the pushed record is the host as saved here.
    const QJsonValue pushedWeb = *std::find_if(pushed.begin(), pushed.end(), [&](const QJsonValue &value) {
        return value.toObject().value(u"id"_s) == record.value(u"id"_s);
    });
    EXPECT_EQ(Host::fromJson(pushedWeb), saved);
}

// A refused record later than a host kept here holds that host's id in the
// cloud, so the host stays on this device; the notice says so, naming it,
// and says that nothing was taken where the value held nothing else.
TEST_F(HostStoreCloudTest, AHostARefusedRecordKeepsOutOfTheCloudIsNamed)
{
    const Host web = hostAt(1, "web", 100);
    putLocalFiles({web, hostAt(2, "db", 100)}, {});
    Host refused = hostAt(1, "web on port 0", 200);
    refused.port = 0;
    putInCloud(HostStore::cloudHostsKey, Host::listToJson({refused}));
    putInCloud(HostStore::cloudTombstonesKey, "[]");

    HostStoreDevice device(folder("data"), folder("cloud"));
    device.store.mergeFromCloud();
    EXPECT_EQ(device.store.hosts().size(), 2);
    EXPECT_EQ(arrayOf(device.cloudHosts()), (QJsonArray{recordOf(hostAt(2, "db", 100)), recordOf(refused)}));
    const QList<StoreSetAside> told = cloudNotices(*m_keeper.get());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().tookNone);
    EXPECT_EQ(told.first().keptLocal, QStringList{u"web"_s});
    EXPECT_EQ(StoreProblemText::setAside(told.first()),
              u"Ottavel left out the only record of the cloud folder\u2019s \u201C\u2068hosts.v1\u2069\u201D (its "
              u"port is 0, not 1 to 65535), so it took nothing from it. The record stays there as it was. Your host "
              u"\u201C\u2068web\u2069\u201D stays on this device and isn\u2019t written there: a record left out "
              u"holds its id with a later or unreadable date, and Ottavel doesn\u2019t write a second record of one "
              u"id. It goes there once that record is mended or removed, or once you change the host after that "
              u"date."_s);
}

// A cloud value that is not a list at all holds no records to keep: a push
// copies it into the data folder first and says where. Where no copy can be
// made, the value is not written over.
TEST_F(HostStoreCloudTest, ACloudValueThisBuildCannotReadIsCopiedAsideBeforeAPushReplacesIt)
{
    const QByteArray laterForm = R"({"version":2,"hosts":[]})";
    const QByteArray damaged = "[\"00000002-";
    for (const bool canCopy : {false, true}) {
        SCOPED_TRACE(canCopy ? "a writable data folder" : "a read-only data folder");
        const QString data = folder(canCopy ? "data" : "locked");
        ASSERT_TRUE(StoreFile::write(data + u"/hosts.json"_s, Host::listToJson({hostAt(1, "web", 100),
                                                                                 hostAt(2, "db", 100)})));
        putInCloud(HostStore::cloudHostsKey, laterForm);
        putInCloud(HostStore::cloudTombstonesKey, damaged);
        HostStoreDevice device(data, folder("cloud"));
        ReadOnlyFolder readOnly(data);
        ASSERT_TRUE(readOnly.isValid()) << readOnly.errorString().toStdString();
        if (canCopy)
            readOnly.makeWritable();
        // Merges alone leave both values alone.
        device.store.mergeFromCloud();
        EXPECT_EQ(device.cloudHosts(), laterForm);
        EXPECT_EQ(device.cloudTombstones(), damaged);

        // A deletion here is pushed (on this thread, the merge's way).
        FolderCloudKeyValueStore(folder("cloud")).setData(
            HostTombstones::encode({{testHostId(2), at(200)}}), HostStore::cloudTombstonesKey);
        device.store.mergeFromCloud();
        ASSERT_EQ(device.store.hosts().size(), 1);
        const QList<StoreSetAside> told = cloudNotices(*m_keeper.get());
        ASSERT_EQ(told.size(), canCopy ? 2 : 1);
        const StoreSetAside &hostsNotice = told.last();
        EXPECT_EQ(hostsNotice.path, HostStore::cloudHostsKey);
        if (!canCopy) {
            EXPECT_TRUE(hostsNotice.keptAs.isEmpty());
            EXPECT_EQ(device.cloudHosts(), laterForm);
            continue;
        }
        EXPECT_EQ(device.cloudHosts(), device.hostsFile());
        EXPECT_EQ(device.cloudTombstones(), device.tombstonesFile());
        EXPECT_EQ(StoreFile::read(hostsNotice.keptAs), laterForm);
        EXPECT_EQ(QFileInfo(hostsNotice.keptAs).absolutePath(), data);
    }
}
