#include "secrets/KeyringRemovals.h"

#include "common/UuidText.h"
#include "platform/QtKeychainSecretStore.h"
#include "secrets/KeychainSecrets.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/KeyringDaemons.h"
#include "support/LockedKeyringSession.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedStoreKeeper.h"
#include "support/ScopedUserDefaults.h"
#include "support/SecretStorePrinting.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

using Status = KeychainSecrets::Status;

const KeychainSecretKind hostKinds[] = {KeychainSecretKind::password, KeychainSecretKind::privateKey,
                                        KeychainSecretKind::passphrase, KeychainSecretKind::hostKeyFingerprint};

// Gives the host a password and a pinned key.
void saveSecrets(const QUuid &hostID)
{
    ASSERT_EQ(KeychainSecrets::save(u"pw"_s, KeychainSecrets::account(hostID, KeychainSecretKind::password), false,
                                    false),
              Status::Success);
    ASSERT_EQ(KeychainSecrets::saveHostKeyFingerprint(u"SHA256:abc"_s, hostID), Status::Success);
}

bool hasSecrets(const QUuid &hostID)
{
    return KeychainSecrets::readResult(KeychainSecrets::account(hostID, KeychainSecretKind::password)).isFound()
        && KeychainSecrets::readResult(KeychainSecrets::account(hostID, KeychainSecretKind::hostKeyFingerprint))
               .isFound();
}

bool hasNoSecrets(const QUuid &hostID)
{
    return std::all_of(std::begin(hostKinds), std::end(hostKinds), [&](KeychainSecretKind kind) {
        return KeychainSecrets::readResult(KeychainSecrets::account(hostID, kind)).status == Status::NotFound;
    });
}

// The data folder's list of items still to remove, as one run hands it to
// the next.
struct RemovalsFixture
{
    RemovalsFixture()
        : removals(std::make_unique<KeyringRemovals>(fileName()))
    {
        KeyringRemovals::setShared(removals.get());
    }
    ~RemovalsFixture() { KeyringRemovals::setShared(nullptr); }

    QString fileName() const { return root.filePath(u"data/keyring-removals.json"_s); }
    QByteArray file() const
    {
        QFile file(fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The app starting again over the same data folder.
    void restart(std::function<bool(const QUuid &)> isInUse = {})
    {
        KeyringRemovals::setShared(nullptr);
        removals = std::make_unique<KeyringRemovals>(fileName());
        removals->setInUse(std::move(isInUse));
        KeyringRemovals::setShared(removals.get());
    }
    // Waits for the pass that is asked for or running to end.
    bool waitForIdle()
    {
        QSignalSpy idle(removals.get(), &KeyringRemovals::idle);
        return idle.wait(int(QtKeychainSecretStore::operationTimeLimit.count() * 1000 * 2));
    }

    QTemporaryDir root;
    ScopedStoreKeeper keeper;
    std::unique_ptr<KeyringRemovals> removals;
};

} // namespace

// A keyring that keeps a deleted host's items is told, naming the host; the
// items are remembered and removed at the next start once it lets go of
// them, unless the host is back (another device brought it back).
TEST(KeyringRemovals, ItemsTheKeyringKeptAreToldAndRemovedAtTheNextStart)
{
    ScopedUserDefaults defaults;
    ScopedSecretStore secrets;
    RemovalsFixture fixture;
    HostStoreDevice device(fixture.root.filePath(u"data"_s), fixture.root.filePath(u"cloud"_s));
    const Host web = testHost(1, u"web"_s);
    const Host back = testHost(2, u"back again"_s);
    const Host gone = testHost(3, u"gone"_s);
    for (const Host &host : {web, back, gone}) {
        device.store.upsert(host);
        saveSecrets(host.id);
    }

    secrets->setFailure(Status::AccessDenied);
    device.store.deleteHost(web.id);
    device.store.deleteHost(back.id);
    ASSERT_TRUE(fixture.waitForIdle());
    EXPECT_EQ(fixture.removals->message().toStdString(),
              "The saved passwords, keys and trusted host keys of \u201C\u2068web\u2069\u201D and "
              "\u201C\u2068back again\u2069\u201D could not be removed. The system keyring is locked. "
              "Ottavel removes them the next time it starts or deletes a host.");
    EXPECT_EQ(fixture.removals->pendingOwners(), (QStringList{u"web"_s, u"back again"_s}));
    EXPECT_TRUE(fixture.file().contains(KeychainSecrets::account(web.id, KeychainSecretKind::password).toUtf8()));

    // The next start, with the keyring open again and one host back.
    secrets->setFailure(std::nullopt);
    fixture.restart([&](const QUuid &id) { return id == back.id; });
    EXPECT_TRUE(fixture.removals->message().isEmpty());
    fixture.removals->resume();
    ASSERT_TRUE(fixture.waitForIdle());
    EXPECT_TRUE(hasNoSecrets(web.id));
    EXPECT_TRUE(hasSecrets(back.id));
    EXPECT_TRUE(fixture.removals->pendingOwners().isEmpty());
    EXPECT_EQ(fixture.file(), "[]");
    EXPECT_TRUE(fixture.removals->message().isEmpty());

    // A file that names items of its entries' owners only is taken; one
    // that names any other item is set aside, and nothing in it removed.
    const QString planted = KeychainSecrets::account(gone.id, KeychainSecretKind::password);
    QFile file(fixture.fileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(u"[{\"owner\":\"%1\",\"account\":\"%2\",\"name\":\"x\"}]"_s
                   .arg(UuidText::toString(web.id), planted)
                   .toUtf8());
    file.close();
    fixture.restart();
    EXPECT_TRUE(fixture.removals->pendingOwners().isEmpty());
    EXPECT_EQ(fixture.keeper->setAsideFiles().size(), 1);
    EXPECT_TRUE(hasSecrets(gone.id));
}

namespace {

// Runs inside a keyring session of its own, whose daemon it stops.
void checkStoppedKeyring()
{
    ScopedUserDefaults defaults;
    // Short, so that the test does not wait out the time a person gets to
    // unlock a keyring.
    QtKeychainSecretStore store(std::chrono::seconds(2));
    SecretStore::setShared(&store);
    RemovalsFixture fixture;
    HostStoreDevice device(fixture.root.filePath(u"data"_s), fixture.root.filePath(u"cloud"_s));
    const Host web = testHost(1, u"web"_s);
    device.store.upsert(web);
    saveSecrets(web.id);

    ASSERT_TRUE(KeyringDaemons::signalOwner(SIGSTOP));
    device.store.deleteHost(web.id);
    EXPECT_TRUE(device.store.hosts().isEmpty());
    // The window's thread goes on while the removal waits for the keyring.
    QSignalSpy idle(fixture.removals.get(), &KeyringRemovals::idle);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.removals->isRemoving(); }));
    EXPECT_TRUE(idle.isEmpty());
    ASSERT_TRUE(idle.wait(60'000));
    EXPECT_NE(fixture.removals->message().indexOf(u"\u2068web\u2069"_s), -1);
    EXPECT_NE(fixture.removals->message().indexOf(u"did not answer in time"_s), -1);
    EXPECT_EQ(fixture.removals->pendingOwners(), QStringList{u"web"_s});

    ASSERT_TRUE(KeyringDaemons::signalOwner(SIGCONT));
    fixture.restart();
    fixture.removals->resume();
    ASSERT_TRUE(fixture.waitForIdle());
    EXPECT_TRUE(fixture.removals->pendingOwners().isEmpty()) << fixture.removals->message().toStdString();
    EXPECT_TRUE(hasNoSecrets(web.id));
    SecretStore::setShared(nullptr);
}

} // namespace

TEST(KeyringRemovals, AStoppedKeyringHoldsUpNoDeletion)
{
    if (LockedKeyringSession::isChild())
        checkStoppedKeyring();
    else
        LockedKeyringSession::runCurrentTestInChild();
}
