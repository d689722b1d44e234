#include "app/StoreNotices.h"
#include "common/TextBounds.h"
#include "platform/FolderCloudKeyValueStore.h"
#include "stores/HostStore.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedStoreKeeper.h"
#include "support/ScopedUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray hostsWith(const Host &host)
{
    return Host::listToJson({testHost(1, u"kept"_s), host});
}

class StoreSetAsideNotice : public ::testing::Test
{
protected:
    QString dataFolder() const { return m_root.filePath(u"data"_s); }
    QString cloudFolder() const { return m_root.filePath(u"cloud"_s); }
    QString hostsPath() const { return dataFolder() + u"/hosts.json"_s; }
    QStringList keptFiles() const
    {
        return QDir(dataFolder()).entryList({u"hosts.json.unreadable-*"_s},
                                            QDir::AllEntries | QDir::System | QDir::Hidden);
    }

    QTemporaryDir m_root;
    ScopedUserDefaults m_defaults;
    ScopedSecretStore m_secrets;
    ScopedStoreKeeper m_keeper;
};

} // namespace

// A host list that the store cannot take at start is kept aside, and the
// person is told once which file, what was wrong and where it was kept.
TEST_F(StoreSetAsideNotice, EachKindOfUnreadableHostListIsAnnouncedOnceWithWhereItWasKept)
{
    Host badPort = testHost(2, u"bad port"_s, u"127.0.0.1"_s);
    badPort.port = 70000;
    Host noPort = testHost(2, u"no port"_s, u"127.0.0.1"_s);
    noPort.port = 0;
    const QString longText(TextBounds::name + 1, u'\u202E');
    const struct {
        const char *kind;
        std::function<bool(const QString &path)> plant;
        QString said;
    } cases[] = {
        {"a sparse 40 GB file",
         [](const QString &path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.resize(40LL * 1000 * 1000 * 1000);
         },
         u"(it is larger than 32 MiB)"_s},
        {"damaged", [](const QString &path) { return writeFile(path, "[{\"id\": "); },
         u"(its contents are damaged or not in the form Ottavel writes)"_s},
        {"a named pipe", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         u"(it is a named pipe, not a file)"_s},
        {"a link to /dev/zero", [](const QString &path) { return QFile::link(u"/dev/zero"_s, path); },
         u"(it is a symbolic link, which Ottavel doesn\u2019t follow)"_s},
        {"a folder", [](const QString &path) { return QDir().mkdir(path); }, u"(it is a folder, not a file)"_s},
        {"port 70000", [&](const QString &path) { return writeFile(path, hostsWith(badPort)); },
         u"(a host in it is refused: its port is 70000, not 1 to 65535)"_s},
        {"port 0", [&](const QString &path) { return writeFile(path, hostsWith(noPort)); },
         u"(a host in it is refused: its port is 0, not 1 to 65535)"_s},
        {"a name past the bound",
         [&](const QString &path) { return writeFile(path, hostsWith(testHost(2, longText))); },
         u"(a host in it is refused: its name is longer than 1,024 characters)"_s},
        {"a host name past the bound",
         [&](const QString &path) { return writeFile(path, hostsWith(testHost(2, u"long"_s, longText))); },
         u"(a host in it is refused: its host name is longer than 1,024 characters)"_s},
        {"a private key pasted as the user name",
         [&](const QString &path) {
             return writeFile(path, hostsWith(testHost(2, u"key"_s, u"h"_s,
                                                       u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\n"_s)));
         },
         u"(a host in it is refused: its user name holds a line break or a control character)"_s},
        {"^U in the tmux session name",
         [&](const QString &path) {
             Host host = testHost(2, u"tmux"_s);
             host.tmuxSessionName = u"main\x15"_s;
             return writeFile(path, hostsWith(host));
         },
         u"(a host in it is refused: its tmux session name holds a line break or a control character)"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(QDir(dataFolder()).removeRecursively() && QDir().mkpath(dataFolder()));
        ASSERT_TRUE(c.plant(hostsPath()));
        ScopedStoreKeeper keeper;
        StoreNotices notices(keeper.get());
        HostStoreDevice device(dataFolder(), cloudFolder());
        EXPECT_TRUE(device.store.hosts().isEmpty());

        const QStringList kept = keptFiles();
        ASSERT_EQ(kept.size(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.message().isEmpty(); }));
        const QString message = notices.message();
        EXPECT_TRUE(message.startsWith(u"\u201C\u2068hosts.json\u2069\u201D in"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(u" couldn\u2019t be read "_s + c.said + u'.')) << message.toStdString();
        EXPECT_TRUE(message.endsWith(u"It was kept as \u201C\u2068"_s + kept.first()
                                     + u"\u2069\u201D; Ottavel started without it."_s))
            << message.toStdString();
        EXPECT_EQ(notices.title(), u"Couldn\u2019t Read Saved Data"_s);

        notices.dismiss();
        QTest::qWait(0);
        EXPECT_TRUE(notices.message().isEmpty()) << "told once";
    }
}

// A host at every text bound is one the store writes and reads back.
TEST_F(StoreSetAsideNotice, AHostAtEveryBoundIsSavedAndReadBack)
{
    const QString atBound(TextBounds::name, u'x');
    Host host = testHost(1, atBound, atBound, atBound);
    host.group = atBound;
    host.tmuxSessionName = atBound;
    host.tags = QStringList(TextBounds::tagCount, QString());
    for (qsizetype i = 0; i < host.tags.size(); ++i)
        host.tags[i] = QString::number(i).leftJustified(TextBounds::name, u'x');
    {
        HostStoreDevice device(dataFolder(), cloudFolder());
        ASSERT_FALSE(device.store.upsert(host));
    }
    HostStoreDevice device(dataFolder(), cloudFolder());
    ASSERT_EQ(device.store.hosts().size(), 1);
    EXPECT_EQ(device.store.hosts().first().tags.size(), TextBounds::tagCount);
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_TRUE(m_keeper->setAsideFiles().isEmpty());
}

// The cloud's copy is another device's: a host there that the store would
// not take is left out, the others are taken, and the person is told once.
TEST_F(StoreSetAsideNotice, ACloudHostPastABoundIsLeftOutAndTold)
{
    FolderCloudKeyValueStore otherDevice(cloudFolder());
    Host hostile = testHost(2, QString(200'000, u'\u202E'));
    hostile.modifiedAt = QDateTime::currentDateTimeUtc();
    Host plain = testHost(3, u"plain"_s);
    plain.modifiedAt = hostile.modifiedAt;
    otherDevice.setData(Host::listToJson({hostile, plain}), HostStore::cloudHostsKey);
    otherDevice.setData("{}", HostStore::cloudTombstonesKey);

    StoreNotices notices(m_keeper.get());
    HostStoreDevice device(dataFolder(), cloudFolder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.store.hosts().size() == 1; }));
    EXPECT_EQ(device.store.hosts().first().name, u"plain"_s);
    // The merge's push also replaced the tombstones' value, which does not
    // read, after keeping a copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_keeper->setAsideFiles().size() == 2; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.message().count(u"\n\n"_s) == 1; }));
    const QStringList told = notices.message().split(u"\n\n"_s);
    EXPECT_EQ(told.first(),
              u"Ottavel left out a record of the cloud folder\u2019s \u201C\u2068hosts.v1\u2069\u201D (its name is "
              u"longer than 1,024 characters) and took the others. The record stays there as it was."_s);
    EXPECT_TRUE(told.last().startsWith(u"The cloud folder\u2019s \u201C\u2068hostTombstones.v1\u2069\u201D "
                                       u"couldn\u2019t be read"_s))
        << told.last().toStdString();
    device.store.mergeFromCloud();
    QTest::qWait(0);
    EXPECT_EQ(m_keeper->setAsideFiles().size(), 2) << "told once";
}

// Hosts that repeat another's id, in the file or in the cloud, are said
// once, each named with the host whose id it repeated, in one notice for
// the file and one for the cloud value; the next start has nothing to say.
TEST_F(StoreSetAsideNotice, HostsRepeatingAnotherHostsIdAreNamedOnce)
{
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    ASSERT_TRUE(writeFile(hostsPath(), Host::listToJson({testHost(1, u"web-01"_s), testHost(1, u"web-02"_s),
                                                         testHost(2, u"db"_s), testHost(2, u"db \u202Eold"_s)})));
    FolderCloudKeyValueStore otherDevice(cloudFolder());
    otherDevice.setData(Host::listToJson({testHost(3, u"mail"_s), testHost(3, u"mail-02"_s)}),
                        HostStore::cloudHostsKey);
    const QString fileNotice = u"In \u201C\u2068hosts.json\u2069\u201D, \u201C\u2068web-02\u2069\u201D repeated "
                               u"the id of \u201C\u2068web-01\u2069\u201D and was given its own; \u201C\u2068db "
                               u"\\u202Eold\u2069\u201D repeated the id of \u201C\u2068db\u2069\u201D and was "
                               u"given its own."_s;
    const QString cloudNotice = u"In the cloud folder\u2019s \u201C\u2068hosts.v1\u2069\u201D, \u201C\u2068mail-02"
                                u"\u2069\u201D repeated the id of \u201C\u2068mail\u2069\u201D and was given its "
                                u"own."_s;
    {
        StoreNotices notices(m_keeper.get());
        HostStoreDevice device(dataFolder(), cloudFolder());
        ASSERT_TRUE(QTest::qWaitFor([&] { return device.store.hosts().size() == 6; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.message().contains(cloudNotice); }));
        EXPECT_EQ(notices.message(), fileNotice + u"\n\n"_s + cloudNotice);
        EXPECT_EQ(notices.title(), u"Saved Data"_s);
        notices.dismiss();
        device.store.mergeFromCloud();
        QTest::qWait(0);
        EXPECT_TRUE(notices.message().isEmpty()) << notices.message().toStdString();
    }
    ScopedStoreKeeper keeper;
    StoreNotices notices(keeper.get());
    HostStoreDevice again(dataFolder(), cloudFolder());
    again.store.mergeFromCloud();
    QTest::qWait(0);
    EXPECT_TRUE(notices.message().isEmpty()) << notices.message().toStdString();
    EXPECT_EQ(again.store.hosts().size(), 6);
}

// A host list that can be neither read nor moved aside (its folder is
// read-only) is said, and never written over: saves fail until it can be
// moved, which is then said with what it was kept as.
TEST_F(StoreSetAsideNotice, AnUnreadableFileThatCannotBeMovedIsNeverWrittenOver)
{
    ASSERT_TRUE(QDir().mkpath(dataFolder()) && writeFile(hostsPath(), "[{\"id\": "));
    StoreNotices notices(m_keeper.get());
    ReadOnlyFolder readOnly(dataFolder());
    ASSERT_TRUE(readOnly.isValid()) << readOnly.errorString().toStdString();
    HostStoreDevice device(dataFolder(), cloudFolder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.message().isEmpty(); }));
    EXPECT_TRUE(notices.message().endsWith(u"It couldn\u2019t be moved aside either, so Ottavel doesn\u2019t write "
                                           u"over it; Ottavel started without it."_s))
        << notices.message().toStdString();
    notices.dismiss();

    EXPECT_FALSE(device.store.upsert(testHost(1, u"new"_s)));
    const std::optional<StoreWriteFailure> failure = m_keeper->unsavedFailure(hostsPath());
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->cause, StoreWriteFailure::Cause::unreadableFileInTheWay);

    // Where nothing stops it from being moved, it is, and the change saved.
    readOnly.makeWritable();
    EXPECT_TRUE(m_keeper->retryUnsaved());
    ASSERT_EQ(keptFiles().size(), 1);
    QFile kept(dataFolder() + u'/' + keptFiles().first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "[{\"id\": ");
    EXPECT_EQ(device.store.hosts().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.message().contains(keptFiles().first()); }));
    EXPECT_TRUE(notices.message().endsWith(u"; Ottavel goes on without it."_s)) << notices.message().toStdString();
}
