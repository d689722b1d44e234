/*
 * Checks that every persistent store, once its data folder turns read-only while running, leaves
 * its file as it was, records an EROFS failure with the store keeper, is reported once through
 * StoreNotices, and writes the kept change once the folder is writable again. Each StoreCase pairs
 * the file a store writes with a factory that builds the store in a fresh temporary folder and
 * returns a Change closure, and the loop runs the same sequence on each case. A second test checks
 * that StoreNotices groups failures by folder and reason into one paragraph each, naming each file
 * once.
 */
#include "app/StoreNotices.h"
#include "common/UuidText.h"
#include "keys/SSHKeyIdentity.h"
#include "platform/FolderCloudKeyValueStore.h"
#include "platform/UserDefaults.h"
#include "snippets/SnippetStore.h"
#include "ssh/SFTPLeftovers.h"
#include "stores/HostStore.h"
#include "stores/SSHKeyStore.h"
#include "support/HostFixtures.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedStoreKeeper.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/TunnelProfileFixtures.h"
#include "tunnels/TunnelStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Makes one change to a store, each time with `marker` in what it writes.
using Change = std::function<void(const QString &marker)>;

// A store made in the data folder (its cloud folder beside it), and a way to
// change it.
struct StoreCase
{
    // Path relative to the data folder, compared before and after the failed save; it may sit in a
    // subfolder, which is why the loop creates the file's parent folder rather than the data
    // folder alone.
    const char *file;
    // Builds the store and returns a Change whose closure holds the store's shared pointers, so
    // the store lives exactly as long as that Change.
    std::function<Change(const QString &dataFolder, const QString &cloudFolder)> open;
};

// Wraps make_shared so each factory can capture its stores by value in the returned closure and
// keep them alive after the factory returns.
template <typename Store, typename... Arguments>
std::shared_ptr<Store> made(Arguments &&...arguments)
{
    return std::make_shared<Store>(std::forward<Arguments>(arguments)...);
}

Change hostChange(const QString &data, const QString &cloudFolder)
{
    auto cloud = made<FolderCloudKeyValueStore>(cloudFolder);
    auto store = made<HostStore>(cloud.get(), data);
    // The cloud pointer is captured as well as the store because HostStore is given only
    // cloud.get(); without it the cloud store would be destroyed when this function returns.
    return [cloud, store](const QString &marker) { store->upsert(testHost(1, marker)); };
}

// The expected file is host-tombstones.json, so a delete must write a tombstone even for an id
// that was never upserted.
Change tombstoneChange(const QString &data, const QString &cloudFolder)
{
    auto cloud = made<FolderCloudKeyValueStore>(cloudFolder);
    auto store = made<HostStore>(cloud.get(), data);
    // The marker is the deleted host's id.
    return [cloud, store](const QString &marker) { store->deleteHost(QUuid(marker)); };
}

// The cloud folder is ignored here; the marker becomes the snippet's name, which is how it reaches
// snippets.json.
Change snippetChange(const QString &data, const QString &)
{
    auto store = made<SnippetStore>(data);
    return [store](const QString &marker) {
        store->upsert(Snippet(testHostId(1), marker, Snippet::defaultSymbol, u"ls"_s, std::nullopt, {}, {}, false,
                              false, QDateTime::currentDateTimeUtc()));
    };
}

// The run record is built from a snippet named by the marker, so the marker must reach
// snippet-history.json through that record.
Change historyChange(const QString &data, const QString &)
{
    auto store = made<SnippetStore>(data);
    return [store](const QString &marker) {
        const Snippet snippet(testHostId(1), marker, Snippet::defaultSymbol, u"ls"_s, std::nullopt, {}, {}, false,
                              false, QDateTime::currentDateTimeUtc());
        store->recordRun(SnippetRunRecord::forRun(snippet, testHost(1, u"h"_s), SnippetRunTrigger::picker,
                                                  QDateTime::currentDateTimeUtc()));
    };
}

Change tunnelChange(const QString &data, const QString &)
{
    // Unlike HostStore and SnippetStore, which take the data folder, this store and the next three
    // take the full file path.
    auto store = made<TunnelStore>(data + u"/tunnels.json"_s);
    return [store](const QString &marker) { store->upsert(loopbackTunnelProfile(marker, testHostId(1), 8080, 80)); };
}

Change keyChange(const QString &data, const QString &)
{
    auto store = made<SSHKeyStore>(data + u"/ssh-keys.json"_s);
    return [store](const QString &marker) {
        SSHKeyIdentity identity;
        // A fixed id makes each call target the same identity.
        identity.id = testHostId(1);
        identity.name = marker;
        identity.algorithm = u"ed25519"_s;
        identity.publicKey = u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIG9ZpV0p0I2CIwRzKMPgKsKkqnX8VTV1q4tyXbCpcaps t"_s;
        store->upsert(identity);
    };
}

Change settingsChange(const QString &data, const QString &)
{
    auto store = made<UserDefaults>(data + u"/settings.json"_s);
    return [store](const QString &marker) { store->set(u"test.value"_s, marker); };
}

Change leftoversChange(const QString &data, const QString &)
{
    auto store = made<SFTPLeftovers>(data + u"/sftp-leftovers.json"_s);
    return [store](const QString &marker) {
        store->claim({u"user"_s, marker, 22}, "/home/user/.file.ottavel-part-AbCdEf");
    };
}

Change cloudChange(const QString &data, const QString &)
{
    // Rooted at data/cloud, so the key "hosts.v1" lands in the file named "cloud/hosts.v1.value"
    // in the case table.
    auto store = made<FolderCloudKeyValueStore>(data + u"/cloud"_s);
    return [store](const QString &marker) { store->setData(marker.toUtf8(), u"hosts.v1"_s); };
}

// Returns nullopt when the file cannot be opened, missing included, so a missing file never
// compares equal to an empty one.
std::optional<QByteArray> contentsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

// With the data folder made read-only while the app runs, each store's save
// fails: the file keeps what it held, the person is told once which file and
// why, and the change is written once the folder can be written again.
TEST(StoreWriteFailure, EachStoreTellsAFailedSaveOnceAndSavesItWhenTheFolderIsWritable)
{
    const StoreCase cases[] = {
        {"hosts.json", &hostChange},
        {"host-tombstones.json", &tombstoneChange},
        {"snippets.json", &snippetChange},
        {"snippet-history.json", &historyChange},
        {"tunnels.json", &tunnelChange},
        {"ssh-keys.json", &keyChange},
        {"settings.json", &settingsChange},
        {"sftp-leftovers.json", &leftoversChange},
        {"cloud/hosts.v1.value", &cloudChange},
    };
    for (const StoreCase &c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh temporary root per case keeps files from one store out of the next case; it is
        // removed at the end of each iteration.
        QTemporaryDir root;
        const QString data = root.filePath(u"data"_s);
        const QString path = data + u'/' + QLatin1StringView(c.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ScopedUserDefaults defaults;
        ScopedSecretStore secrets;
        // The store keeper and the notices are made before the Change, so the stores it holds are
        // destroyed first when the iteration ends.
        ScopedStoreKeeper keeper(10ms);
        StoreNotices notices(keeper.get());
        const Change change = c.open(data, root.filePath(u"cloud"_s));
        // A first change while the folder is writable; waiting until the keeper has nothing
        // unsaved makes the file exist as the baseline.
        change(UuidText::make().toString(QUuid::WithoutBraces).toUpper());
        ASSERT_TRUE(QTest::qWaitFor([&] { return keeper->unsaved().isEmpty(); }));
        const std::optional<QByteArray> before = contentsOf(path);
        ASSERT_TRUE(before.has_value());

        ReadOnlyFolder readOnly(data);
        ASSERT_TRUE(readOnly.isValid()) << readOnly.errorString().toStdString();
        const QString marker = UuidText::make().toString(QUuid::WithoutBraces).toUpper();
        // The same marker twice: two failed saves of one file must still give one notice that
        // names it once.
        change(marker);
        change(marker);
        // The failed save must leave the previous contents on disk untouched.
        EXPECT_EQ(contentsOf(path), before);
        const std::optional<StoreWriteFailure> failure = keeper->unsavedFailure(path);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->errorNumber, EROFS);
        // The notice is waited for rather than read at once, since the failure is reported after
        // the save attempt, not inside change().
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.message().contains(u"read-only"_s); }));
        EXPECT_EQ(notices.message().count(QFileInfo(path).fileName()), 1) << notices.message().toStdString();
        EXPECT_TRUE(notices.hasUnsavedChanges());
        EXPECT_TRUE(notices.unsavedMessage().contains(QFileInfo(path).fileName()));

        readOnly.makeWritable();
        // No further change is made: the kept change must be written by the keeper on its own once
        // the folder is writable.
        EXPECT_TRUE(QTest::qWaitFor([&] { return contentsOf(path).value_or(QByteArray()).contains(marker.toUtf8()); }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !notices.hasUnsavedChanges(); }));
    }
}

// Files that fail for one reason in one folder are told in one paragraph,
// each named once after what it holds; a save of hosts alone names only the
// host list, which is not told again while it stays unsaved.
TEST(StoreWriteFailure, FilesFailingForOneReasonAreToldTogetherEachNamedOnce)
{
    QTemporaryDir root;
    const QString data = root.filePath(u"data"_s);
    // The cloud subfolder is made before the data folder turns read-only, so later saves into it
    // fail for the same reason in a second folder.
    ASSERT_TRUE(QDir().mkpath(data + u"/cloud"_s));
    ScopedUserDefaults defaults;
    ScopedSecretStore secrets;
    ScopedStoreKeeper keeper;
    StoreNotices notices(keeper.get());
    // Rooted outside data, so only the files under data fall in the read-only folder.
    FolderCloudKeyValueStore cloud(root.filePath(u"elsewhere"_s));
    HostStore hosts(&cloud, data);
    TunnelStore tunnels(data + u"/tunnels.json"_s);

    ReadOnlyFolder readOnly(data);
    ASSERT_TRUE(readOnly.isValid()) << readOnly.errorString().toStdString();
    hosts.upsert(testHost(1, u"web"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.message().isEmpty(); }));
    // The folder path wrapped in the same escaped characters that the message puts around file
    // names.
    const QString folder = u"\u201C\u2068"_s + QFileInfo(data).absoluteFilePath() + u"\u2069\u201D"_s;
    const QString whenWritable = u" is read-only. Your changes are kept while Ottavel runs and saved when the folder "
                                 u"can be written."_s;
    EXPECT_EQ(notices.message(),
              u"Couldn\u2019t save your hosts to \u201C\u2068hosts.json\u2069\u201D: the folder "_s + folder + whenWritable);
    // After dismissing, hosts.json stays unsaved but must not be named again in the next message.
    notices.dismiss();

    tunnels.upsert(loopbackTunnelProfile(u"db"_s, testHostId(1), 8080, 80));
    hosts.deleteHost(testHostId(1));
    for (const QString &key : {HostStore::cloudHostsKey, HostStore::cloudTombstonesKey})
        keeper->save(data + u"/cloud/"_s + key, u"the copy in the cloud folder"_s, "[]");
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.message().count(u"Couldn\u2019t save"_s) == 2; }));
    // One paragraph per folder, joined by a blank line; within one, files holding different things
    // are joined with "and your", while the two files under one label share it.
    EXPECT_EQ(notices.message(),
              u"Couldn\u2019t save your tunnels to \u201C\u2068tunnels.json\u2069\u201D and your host deletions to "
              u"\u201C\u2068host-tombstones.json\u2069\u201D: the folder "_s
                  + folder + whenWritable
                  + u"\n\nCouldn\u2019t save the copy in the cloud folder to \u201C\u2068hosts.v1\u2069\u201D and "
                    u"\u201C\u2068hostTombstones.v1\u2069\u201D: the folder "_s
                  + u"\u201C\u2068"_s + QFileInfo(data + u"/cloud"_s).absoluteFilePath() + u"\u2069\u201D"_s
                  + whenWritable)
        << notices.message().toStdString();
}
