/*
 * Checks TunnelStore, which keeps its profiles in memory in sorted order and writes them as JSON
 * to the path it is given. Upserts and removals save at once and emit profilesChanged, loading
 * never writes, an unreadable file is moved aside under a tunnels.json.unreadable- name and the
 * store starts empty, and a failed write keeps the change in memory with a reason. The fixture
 * gives each test a fresh temporary folder, helpers to write and read the file directly, and its
 * own ScopedStoreKeeper.
 */
#include "common/ReferenceDate.h"
#include "common/UuidText.h"
#include "tunnels/TunnelStore.h"
#include "support/app/TunnelProfileFixtures.h"
#include "support/ScopedStoreKeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Compared against the hostID text the store writes, which is uppercase even when the file held
// lowercase.
const QUuid hostA = *UuidText::parse(u"00000000-0000-0000-0000-0000000000AA"_s);
const QUuid hostB = *UuidText::parse(u"00000000-0000-0000-0000-0000000000BB"_s);

// Loopback profiles forwarding to remote port 5432, differing only in host, name and local port.
TunnelProfile profile(const QUuid &host, const QString &name, qint64 localPort)
{
    return loopbackTunnelProfile(name, host, localPort, 5432);
}

class TunnelStoreTest : public ::testing::Test
{
protected:
    // The subfolder does not exist at first; the first upsert below still succeeds, so saving
    // creates it.
    QString path() const { return folder.filePath(u"Ottavel/tunnels.json"_s); }
    void writeFile(const QByteArray &bytes) const
    {
        // The folder is made first, since the store's subfolder is not there yet.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        // ASSERT here ends only this helper, not the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QJsonArray fileArray() const
    {
        QFile file(path());
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).array();
    }
    QStringList setAside() const
    {
        // Set-aside copies are found by their name pattern, whatever follows it.
        return QDir(QFileInfo(path()).absolutePath()).entryList({u"tunnels.json.unreadable-*"_s}, QDir::Files);
    }

    QTemporaryDir folder;
    // Its own, so that a save that failed here is not written again after
    // the test, when its folder is gone.
    ScopedStoreKeeper keeper;
};

} // namespace

TEST_F(TunnelStoreTest, UpsertReplacesOrAppendsStampsSortsAndSaves)
{
    TunnelStore store(path());
    EXPECT_TRUE(store.profiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path())) << "a load never writes";
    // Three signals are expected below, one for each upsert.
    QSignalSpy changed(&store, &TunnelStore::profilesChanged);

    TunnelProfile web = profile(hostA, u"  web "_s, 8080);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(store.upsert(web));
    ASSERT_TRUE(store.upsert(profile(hostA, u"api"_s, 9000)));
    ASSERT_EQ(store.profiles().size(), 2);
    EXPECT_EQ(store.profiles().first().name, u"api"_s);
    EXPECT_EQ(store.profiles().last().name, u"web"_s) << "stored trimmed";
    EXPECT_GE(store.profiles().last().modifiedAt, before);

    web.localPort = 8081;
    web.modifiedAt = ReferenceDate::distantPast();
    ASSERT_TRUE(store.upsert(web));
    EXPECT_EQ(store.profiles().size(), 2) << "the same id replaces";
    EXPECT_EQ(store.profiles().last().localPort, 8081);
    // upsert restamps modifiedAt, overwriting the distant past set above.
    EXPECT_GE(store.profiles().last().modifiedAt, before) << "whatever the caller put there";
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(fileArray().size(), 2);
    // Index 1 is web, since api sorts first.
    EXPECT_EQ(fileArray().at(1).toObject().value("localPort"_L1).toInteger(), 8081);

    // A new store on the same file loads the same list.
    TunnelStore reloaded(path());
    EXPECT_EQ(reloaded.profiles(), store.profiles());
}

TEST_F(TunnelStoreTest, ProfilesOfAHostAndRemovals)
{
    TunnelStore store(path());
    store.upsert(profile(hostA, u"b"_s, 2));
    store.upsert(profile(hostB, u"other"_s, 3));
    store.upsert(profile(hostA, u"a"_s, 1));
    // Filtered by host and still sorted: "a" before "b".
    const QList<TunnelProfile> ofA = store.profiles(hostA);
    ASSERT_EQ(ofA.size(), 2);
    EXPECT_EQ(ofA.at(0).name, u"a"_s);
    // An unknown host gives an empty list.
    EXPECT_TRUE(store.profiles(UuidText::make()).isEmpty());

    ASSERT_TRUE(store.removeProfile(ofA.at(0).id));
    EXPECT_EQ(store.profiles().size(), 2);
    ASSERT_TRUE(store.removeProfiles(hostA));
    EXPECT_EQ(store.profiles().size(), 1);
    EXPECT_EQ(store.profiles().first().hostID, hostB);
    EXPECT_EQ(fileArray().size(), 1);

    QFile::remove(path());
    ASSERT_TRUE(store.removeProfiles(hostA)) << "removing nothing still writes the file";
    EXPECT_TRUE(QFileInfo::exists(path()));
}

TEST_F(TunnelStoreTest, FileWithoutOptionalKeysLoadsAndIsWrittenBackWhole)
{
    // Optional keys missing, a lowercase hostID, a blank name and out-of-range ports, all loaded
    // as they are.
    writeFile(R"([{"id":"00000000-0000-0000-0000-000000000001","name":"   ","hostID":"00000000-0000-0000-0000-0000000000aa",)"
              R"("localBindHost":"127.0.0.1","localPort":0,"remoteHost":"db","remotePort":70000}])");
    TunnelStore store(path());
    ASSERT_EQ(store.profiles().size(), 1);
    EXPECT_EQ(store.profiles().first().displayName(), u"Untitled Tunnel"_s);
    EXPECT_EQ(store.profiles().first().localPort, 0);
    EXPECT_EQ(store.profiles().first().hostID, hostA);
    // The save writes the defaulted keys and the hostID in uppercase.
    ASSERT_TRUE(store.save());
    const QJsonObject object = fileArray().first().toObject();
    EXPECT_EQ(object.value("autoStart"_L1), QJsonValue(false));
    EXPECT_EQ(object.value("modifiedAt"_L1).toDouble(), -63114076800.0);
    EXPECT_EQ(object.value("hostID"_L1).toString(), u"00000000-0000-0000-0000-0000000000AA"_s);
}

TEST_F(TunnelStoreTest, UnreadableFileIsKeptAsideAndTheNextSaveHoldsOnlyTheNewProfile)
{
    // The port as a string makes the whole file unreadable.
    const QByteArray damaged = R"([{"id":"00000000-0000-0000-0000-000000000001","name":"x","hostID":)"
                               R"("00000000-0000-0000-0000-0000000000AA","localBindHost":"h","localPort":"80",)"
                               R"("remoteHost":"r","remotePort":1}])";
    writeFile(damaged);
    TunnelStore store(path());
    EXPECT_TRUE(store.profiles().isEmpty());
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path()).absolutePath() + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The set-aside copy holds the original bytes unchanged.
    EXPECT_EQ(kept.readAll(), damaged);

    // The lost profile is not written back; the file holds only the new one.
    ASSERT_TRUE(store.upsert(profile(hostA, u"new"_s, 1)));
    ASSERT_EQ(fileArray().size(), 1);
    EXPECT_EQ(fileArray().first().toObject().value("name"_L1).toString(), u"new"_s);
}

TEST_F(TunnelStoreTest, FailedWriteKeepsTheChangeAndSaysWhy)
{
    TunnelStore store(path());
    ASSERT_TRUE(store.upsert(profile(hostA, u"kept"_s, 1)));
    // A plain file standing where the store's folder was fails the write,
    // even for root.
    const QString data = QFileInfo(path()).absolutePath();
    // The folder is moved aside and a plain file made at its path.
    ASSERT_TRUE(QDir().rename(data, data + u".kept"_s));
    QFile blocker(data);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // upsert returns false when the save fails.
    EXPECT_FALSE(store.upsert(profile(hostA, u"second"_s, 2)));
    EXPECT_EQ(store.profiles().size(), 2) << "the change stays in memory";
    EXPECT_TRUE(QFileInfo(data).isFile()) << "nothing was put in its place";
    // The reason names the file that could not be written.
    EXPECT_TRUE(store.saveFailureReason().contains(u"tunnels.json"_s));
}

TEST_F(TunnelStoreTest, DefaultFileIsInTheDataFolder)
{
    // The default path ends in the app's data subfolder and tunnels.json.
    EXPECT_TRUE(TunnelStore::defaultFilePath().endsWith(u"/Ottavel/tunnels.json"_s));
}
