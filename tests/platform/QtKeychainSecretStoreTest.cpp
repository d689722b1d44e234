#include "secrets/KeychainSecrets.h"
#include "platform/QtKeychainSecretStore.h"
#include "support/KeyringDaemons.h"
#include "support/LockedKeyringSession.h"
#include "support/ScriptedUserPresence.h"
#include "support/SecretStorePrinting.h"

#include <QUuid>

#include <signal.h>

#include <gtest/gtest.h>

// These run against the system's Secret Service, and only inside the
// throw-away keyring session that scripts/test starts (it sets
// OTTAVEL_TEST_SECRET_SERVICE), so that no test ever writes into a person's
// own keyring.
namespace {

using Status = SecretStore::Status;

class QtKeychainSecretStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("OTTAVEL_TEST_SECRET_SERVICE"))
            GTEST_SKIP() << "Not inside the test keyring session (scripts/test starts one); "
                            "the system's secret service is left alone.";
        const Status probe = m_store.read(m_service, QStringLiteral("probe")).status;
        if (probe != Status::NotFound)
            GTEST_SKIP() << "No Secret Service reachable: a read answered " << ::testing::PrintToString(probe);
        SecretStore::setShared(&m_store);
    }

    void TearDown() override { SecretStore::setShared(nullptr); }

    QtKeychainSecretStore m_store;
    // A service of its own per test, so that runs never see each other's items.
    const QString m_service = QStringLiteral("ottavel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

} // namespace

TEST_F(QtKeychainSecretStoreTest, SavesReplacesReadsAndRemoves)
{
    const QString account = QStringLiteral("host#password");
    EXPECT_EQ(m_store.read(m_service, account).status, Status::NotFound);

    ASSERT_EQ(m_store.save(m_service, account, QByteArrayLiteral("first"), false), Status::Success);
    ASSERT_EQ(m_store.save(m_service, account, "zweites Passwört ✓", false), Status::Success);
    const SecretStore::ReadResult replaced = m_store.read(m_service, account);
    EXPECT_EQ(replaced.status, Status::Success);
    EXPECT_EQ(replaced.data, QByteArray("zweites Passwört ✓"));

    // Bytes that are not text are refused, and the item stays as it was.
    EXPECT_EQ(m_store.save(m_service, account, QByteArray("\x00\xff\xfe", 3), false), Status::Failed);
    EXPECT_EQ(m_store.read(m_service, account).data, QByteArray("zweites Passwört ✓"));

    EXPECT_EQ(m_store.remove(m_service, account), Status::Success);
    EXPECT_EQ(m_store.read(m_service, account).status, Status::NotFound);
    EXPECT_EQ(m_store.remove(m_service, account), Status::Success);
}

TEST_F(QtKeychainSecretStoreTest, ProtectionFollowsTheLastSave)
{
    ScriptedUserPresence presence(UserPresence::Answer::Denied);
    const QString account = QStringLiteral("host#privateKey");

    ASSERT_EQ(m_store.save(m_service, account, QByteArrayLiteral("key"), true), Status::Success);
    EXPECT_EQ(m_store.read(m_service, account, QStringLiteral("Connect")).status, Status::Cancelled);
    presence.setAnswer(UserPresence::Answer::Confirmed);
    EXPECT_EQ(m_store.read(m_service, account, QStringLiteral("Connect")).data, QByteArray("key"));
    EXPECT_EQ(presence.reasons(), (QStringList{QStringLiteral("Connect"), QStringLiteral("Connect")}));

    ASSERT_EQ(m_store.save(m_service, account, QByteArrayLiteral("plain"), false), Status::Success);
    EXPECT_EQ(m_store.read(m_service, account).data, QByteArray("plain"));
    EXPECT_EQ(presence.reasons().size(), 2);

    // Removing a protected item takes its protection along: a later plain
    // item of the same account is not asked for.
    ASSERT_EQ(m_store.save(m_service, account, QByteArrayLiteral("key"), true), Status::Success);
    ASSERT_EQ(m_store.remove(m_service, account), Status::Success);
    EXPECT_EQ(m_store.read(m_service, account).status, Status::NotFound);
    EXPECT_EQ(m_store.read(m_service + QStringLiteral(".user-presence"), account).status, Status::NotFound);
}

TEST_F(QtKeychainSecretStoreTest, HostAndKeyItemsUnderTheAppService)
{
    const QUuid hostID = QUuid::createUuid();
    const QUuid keyID = QUuid::createUuid();
    const QString password = KeychainSecrets::account(hostID, KeychainSecretKind::password);
    const QString keyPassphrase = KeychainSecrets::keyAccount(keyID, KeychainSecretKind::passphrase);

    ASSERT_EQ(KeychainSecrets::save(QStringLiteral("pw"), password, false, true), Status::Success);
    ASSERT_EQ(KeychainSecrets::saveHostKeyFingerprint(QStringLiteral("SHA256:abc"), hostID), Status::Success);
    ASSERT_EQ(KeychainSecrets::save(QStringLiteral("phrase"), keyPassphrase, false, false), Status::Success);
    EXPECT_EQ(m_store.read(KeychainSecrets::service(), password).data, QByteArray("pw"));

    EXPECT_EQ(KeychainSecrets::deleteAllForHost(hostID), Status::Success);
    EXPECT_EQ(KeychainSecrets::readResult(password).status, Status::NotFound);
    EXPECT_EQ(KeychainSecrets::readResult(KeychainSecrets::account(hostID, KeychainSecretKind::hostKeyFingerprint))
                  .status,
              Status::NotFound);
    EXPECT_EQ(KeychainSecrets::read(keyPassphrase), QStringLiteral("phrase"));

    EXPECT_EQ(KeychainSecrets::deleteAllForKey(keyID), Status::Success);
    EXPECT_EQ(KeychainSecrets::readResult(keyPassphrase).status, Status::NotFound);
}

namespace {

// Runs inside a keyring session of its own, which it locks.
void checkLockedKeyring()
{
    QtKeychainSecretStore store;
    SecretStore::setShared(&store);
    ScriptedUserPresence presence;
    const QUuid hostID = QUuid::createUuid();
    const QString fingerprint = KeychainSecrets::account(hostID, KeychainSecretKind::hostKeyFingerprint);
    const QString password = KeychainSecrets::account(hostID, KeychainSecretKind::password);
    ASSERT_EQ(KeychainSecrets::saveHostKeyFingerprint(QStringLiteral("SHA256:abc"), hostID), Status::Success);
    ASSERT_EQ(KeychainSecrets::save(QStringLiteral("pw"), password, true, true), Status::Success);

    LockedKeyringSession::lockDefaultKeyring();
    for (const QString &account : {fingerprint, password}) {
        EXPECT_EQ(KeychainSecrets::readResult(account).status, Status::AccessDenied) << qPrintable(account);
        EXPECT_EQ(KeychainSecrets::read(account), std::nullopt);
    }
    // Items that were never saved are still missing, locked or not.
    EXPECT_EQ(KeychainSecrets::readResult(KeychainSecrets::account(QUuid::createUuid(), KeychainSecretKind::password))
                  .status,
              Status::NotFound);
    EXPECT_EQ(KeychainSecrets::save(QStringLiteral("new"), password, false, false), Status::AccessDenied);
    // Nor may a delete that removed nothing pass for a delete of nothing.
    EXPECT_EQ(KeychainSecrets::deleteItem(password), Status::AccessDenied);
    EXPECT_EQ(KeychainSecrets::deleteItem(KeychainSecrets::account(QUuid::createUuid(), KeychainSecretKind::password)),
              Status::Success);
    EXPECT_TRUE(presence.reasons().isEmpty());
    SecretStore::setShared(nullptr);
}

} // namespace

// A locked keyring must never pass for one without the item (a pinned host
// key that merely cannot be read is not "no pinned key").
TEST(QtKeychainSecretStoreLocked, LockedItemsAreNotMissingItems)
{
    if (LockedKeyringSession::isChild())
        checkLockedKeyring();
    else
        LockedKeyringSession::runCurrentTestInChild();
}

namespace {

// Runs inside a keyring session of its own, whose daemon it replaces twice.
void checkRestartedKeyring()
{
    QtKeychainSecretStore store;
    const QString service = KeychainSecrets::service();
    const QString account = QStringLiteral("host#password");
    ASSERT_EQ(store.read(service, account).status, Status::NotFound);

    // A daemon that ends and another that takes the service over: the
    // connection made to the first one is of no use with the second.
    KeyringDaemons daemons;
    ASSERT_TRUE(KeyringDaemons::signalOwner(SIGTERM));
    ASSERT_TRUE(daemons.startUnlocked());
    ASSERT_EQ(store.save(service, account, QByteArrayLiteral("written after a restart"), false), Status::Success);

    // The same keyring, unlocked again by a new daemon: what the one before
    // held reads back.
    ASSERT_TRUE(daemons.endStarted());
    ASSERT_TRUE(daemons.startUnlocked());
    const SecretStore::ReadResult read = store.read(service, account);
    EXPECT_EQ(read.status, Status::Success);
    EXPECT_EQ(read.data, QByteArray("written after a restart"));
}

} // namespace

// A keyring daemon that is restarted (a crash, a person logging out of the
// keyring and back in) is found again without restarting the app.
TEST(QtKeychainSecretStoreRestarted, ReadsAndWritesReachTheDaemonThatTookOver)
{
    if (LockedKeyringSession::isChild())
        checkRestartedKeyring();
    else
        LockedKeyringSession::runCurrentTestInChild();
}

// The keyring daemon of a test session comes up unlocked before the session's
// command runs: a first call that came earlier would have D-Bus start another
// daemon, with no unlocked keyring, that refuses saves. A few sessions, since
// an early call would be caught only now and then.
TEST(TestKeyringSession, TheUnlockedKeyringAnswersBeforeTheCommandRuns)
{
    if (!LockedKeyringSession::hasOwnSessions())
        GTEST_SKIP() << "Runs only under scripts/test (needs its keyring sessions and OTTAVEL_SOURCE_DIR).";
    for (int session = 0; session < 3; ++session) {
        const auto owned = LockedKeyringSession::runInOwnSession(
            QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"), QStringLiteral("--dest=org.freedesktop.DBus"),
             QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
             QStringLiteral("string:org.freedesktop.secrets")});
        EXPECT_TRUE(owned.succeeded && owned.output.contains("boolean true")) << owned.output.toStdString();
    }
}
