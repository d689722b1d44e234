/*
 * Checks KeychainSecrets against a scoped test secret store that can be told to fail, and against
 * presence prompts that are scripted or shown in the app. It covers how account names are built,
 * how saves replace items and reads decode them, and when an item needs a presence check before it
 * opens. It also covers how missing items and failures are told apart and how deletion stays
 * within one owner. Each test installs ScopedSecretStore first. ScriptedUserPresence answers
 * prompts and records each reason, and clearing a shared store or presence models its absence.
 */
#include "secrets/KeychainSecrets.h"
#include "platform/InAppUserPresence.h"
#include "support/ScopedSecretStore.h"
#include "support/SecretStorePrinting.h"
#include "support/ScriptedUserPresence.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using Status = KeychainSecrets::Status;
using Answer = UserPresence::Answer;

// Fixed ids let account names be compared as literal text.
const QUuid hostID = QUuid::fromString(QStringLiteral("6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"));
const QUuid keyID = QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9"));

QString hostAccount(KeychainSecretKind kind)
{
    return KeychainSecrets::account(hostID, kind);
}

} // namespace

TEST(KeychainSecrets, AccountsAreOwnerHashKind)
{
    EXPECT_EQ(KeychainSecrets::service(), QStringLiteral("com.marrowickworks.ottavel.secrets"));
    const struct {
        KeychainSecretKind kind;
        const char *host;
        const char *key;
    } rows[] = {
        {KeychainSecretKind::password, "6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90#password",
         "ssh-key:0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9#password"},
        {KeychainSecretKind::privateKey, "6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90#privateKey",
         "ssh-key:0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9#privateKey"},
        {KeychainSecretKind::passphrase, "6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90#passphrase",
         "ssh-key:0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9#passphrase"},
        {KeychainSecretKind::hostKeyFingerprint, "6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90#hostKeyFingerprint",
         "ssh-key:0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9#hostKeyFingerprint"},
    };
    // A host account is the uppercase host id, #, and the kind name; a key account puts ssh-key:
    // before the key id.
    for (const auto &row : rows) {
        EXPECT_EQ(KeychainSecrets::account(hostID, row.kind), QLatin1String(row.host));
        EXPECT_EQ(KeychainSecrets::keyAccount(keyID, row.kind), QLatin1String(row.key));
    }
}

TEST(KeychainSecrets, SaveReplacesInPlaceAndReadsBackUtf8)
{
    ScopedSecretStore store;
    const QString account = hostAccount(KeychainSecretKind::password);
    // The two flags are requireBiometrics and allowAccessControl; both are off here.
    EXPECT_EQ(KeychainSecrets::save(QStringLiteral("first"), account, false, true), Status::Success);
    // The second save to the same account replaces the first, and non-ASCII text reads back
    // unchanged.
    EXPECT_EQ(KeychainSecrets::save(QStringLiteral("zweites Passwört ✓"), account, false, true), Status::Success);
    EXPECT_EQ(KeychainSecrets::read(account), QStringLiteral("zweites Passwört ✓"));

    // A save the store refuses keeps the item that was there.
    store->setFailure(Status::AccessDenied);
    EXPECT_EQ(KeychainSecrets::save(QStringLiteral("third"), account, false, true), Status::AccessDenied);
    store->setFailure(std::nullopt);
    EXPECT_EQ(KeychainSecrets::read(account), QStringLiteral("zweites Passwört ✓"));
}

TEST(KeychainSecrets, OnlyBothFlagsProtectAnItem)
{
    ScopedSecretStore store;
    ScriptedUserPresence presence;
    const struct {
        bool requireBiometrics;
        bool allowAccessControl;
        bool asks;
    } rows[] = {
        {false, false, false},
        {true, false, false},
        {false, true, false},
        {true, true, true},
    };
    // All rows share one account, so each save replaces the previous item with new flags.
    for (const auto &row : rows) {
        const QString account = hostAccount(KeychainSecretKind::privateKey);
        ASSERT_EQ(KeychainSecrets::save(QStringLiteral("key text"), account, row.requireBiometrics,
                                        row.allowAccessControl),
                  Status::Success);
        // Counting the reasons before and after isolates this row's prompt.
        const qsizetype askedBefore = presence.reasons().size();
        EXPECT_EQ(KeychainSecrets::read(account, QStringLiteral("Connect to db")), QStringLiteral("key text"));
        EXPECT_EQ(presence.reasons().size() - askedBefore, row.asks ? 1 : 0)
            << "requireBiometrics " << row.requireBiometrics << ", allowAccessControl " << row.allowAccessControl;
    }
    // Only the row with both flags prompted, and it used the reason passed to read.
    EXPECT_EQ(presence.reasons(), QStringList{QStringLiteral("Connect to db")});
}

TEST(KeychainSecrets, ProtectedReadFailsWhenThePersonDoesNotConfirm)
{
    ScopedSecretStore store;
    ScriptedUserPresence presence;
    const QString account = hostAccount(KeychainSecretKind::password);
    ASSERT_EQ(KeychainSecrets::save(QStringLiteral("secret"), account, true, true), Status::Success);

    // Denied and Cancelled both end as Cancelled with an empty value.
    for (const Answer answer : {Answer::Denied, Answer::Cancelled}) {
        presence.setAnswer(answer);
        EXPECT_EQ(KeychainSecrets::read(account, QStringLiteral("Why")), std::nullopt);
        const KeychainSecrets::ReadResult result = KeychainSecrets::readResult(account);
        EXPECT_EQ(result.status, Status::Cancelled);
        EXPECT_TRUE(result.value.isEmpty());
    }
    // A read without a reason of its own still asks, with a generic one.
    ASSERT_EQ(presence.reasons().size(), 4);
    // Two answers, each asked by read and then by readResult, give four prompts; the last came
    // from readResult without a reason of its own.
    EXPECT_FALSE(presence.reasons().last().isEmpty());
}

TEST(KeychainSecrets, ProtectedSaveWithoutPresenceProviderStoresNothing)
{
    ScopedSecretStore store;
    const QString account = hostAccount(KeychainSecretKind::passphrase);
    ASSERT_EQ(KeychainSecrets::save(QStringLiteral("old"), account, false, true), Status::Success);

    // Only both flags together need a presence provider; the first save, without
    // requireBiometrics, succeeded with none installed.
    EXPECT_EQ(KeychainSecrets::save(QStringLiteral("new"), account, true, true), Status::Unavailable);
    EXPECT_EQ(KeychainSecrets::read(account), QStringLiteral("old"));

    // Nor can a protected item be opened with no one to ask.
    ScriptedUserPresence presence;
    // Constructing ScriptedUserPresence makes it the shared provider, so the same save now
    // succeeds.
    ASSERT_EQ(KeychainSecrets::save(QStringLiteral("new"), account, true, true), Status::Success);
    UserPresence::setShared(nullptr);
    // With the provider removed, the protected read reports Cancelled rather than Unavailable.
    EXPECT_EQ(KeychainSecrets::readResult(account).status, Status::Cancelled);
}

TEST(KeychainSecrets, PinnedFingerprintIsNeverProtected)
{
    ScopedSecretStore store;
    ScriptedUserPresence presence(Answer::Denied);
    const QString fingerprint = QStringLiteral("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
    EXPECT_EQ(KeychainSecrets::saveHostKeyFingerprint(fingerprint, hostID), Status::Success);
    EXPECT_EQ(KeychainSecrets::read(hostAccount(KeychainSecretKind::hostKeyFingerprint)), fingerprint);
    // Even with presence set to deny, neither the save nor the read asked, so the pinned
    // fingerprint is stored without protection.
    EXPECT_TRUE(presence.reasons().isEmpty());
}

TEST(KeychainSecrets, ReadTellsMissingItemsFromFailures)
{
    ScopedSecretStore store;
    const QString account = hostAccount(KeychainSecretKind::hostKeyFingerprint);
    // read gives nullopt both for a missing item and for a failure; only readResult tells NotFound
    // apart.
    EXPECT_EQ(KeychainSecrets::readResult(account).status, Status::NotFound);
    EXPECT_EQ(KeychainSecrets::read(account), std::nullopt);

    ASSERT_EQ(KeychainSecrets::saveHostKeyFingerprint(QStringLiteral("SHA256:abc"), hostID), Status::Success);
    for (const Status failure : {Status::AccessDenied, Status::Unavailable, Status::TimedOut}) {
        store->setFailure(failure);
        // Store failures pass through with their own status.
        EXPECT_EQ(KeychainSecrets::readResult(account).status, failure);
        EXPECT_EQ(KeychainSecrets::read(account), std::nullopt);
    }
    store->setFailure(std::nullopt);

    // Bytes that are not UTF-8 are a failure, not a secret.
    ASSERT_EQ(store->save(KeychainSecrets::service(), account, QByteArrayLiteral("\xff\xfe"), false),
              Status::Success);
    // These bytes went in through the store's own save, bypassing KeychainSecrets' UTF-8 encoding.
    EXPECT_EQ(KeychainSecrets::readResult(account).status, Status::Failed);
}

TEST(KeychainSecrets, WithoutAStoreEverythingIsUnavailable)
{
    ScopedSecretStore store;
    SecretStore::setShared(nullptr);
    const QString account = hostAccount(KeychainSecretKind::password);
    // Even an unprotected save, with both flags false, needs a store.
    EXPECT_EQ(KeychainSecrets::save(QStringLiteral("x"), account, false, false), Status::Unavailable);
    EXPECT_EQ(KeychainSecrets::readResult(account).status, Status::Unavailable);
    EXPECT_EQ(KeychainSecrets::deleteAllForHost(hostID), Status::Unavailable);
}

TEST(KeychainSecrets, DeleteAllRemovesOnlyItsOwnersItems)
{
    ScopedSecretStore store;
    // A fresh random id keeps these accounts apart from keyID's.
    const QUuid otherKeyID = QUuid::createUuid();
    const QStringList hostAccounts = {
        hostAccount(KeychainSecretKind::password),
        hostAccount(KeychainSecretKind::privateKey),
        hostAccount(KeychainSecretKind::passphrase),
        hostAccount(KeychainSecretKind::hostKeyFingerprint),
    };
    const QStringList keyAccounts = {
        KeychainSecrets::keyAccount(keyID, KeychainSecretKind::privateKey),
        KeychainSecrets::keyAccount(keyID, KeychainSecretKind::passphrase),
    };
    const QStringList otherKeyAccounts = {
        KeychainSecrets::keyAccount(otherKeyID, KeychainSecretKind::privateKey),
        KeychainSecrets::keyAccount(otherKeyID, KeychainSecretKind::passphrase),
    };
    for (const QStringList &accounts : {hostAccounts, keyAccounts, otherKeyAccounts})
        for (const QString &account : accounts)
            ASSERT_EQ(KeychainSecrets::save(QStringLiteral("v"), account, false, false), Status::Success);

    // Records, per account, whether read still finds an item.
    auto present = [](const QStringList &accounts) {
        QList<bool> found;
        for (const QString &account : accounts)
            found.append(KeychainSecrets::read(account).has_value());
        return found;
    };
    const QList<bool> allTwo{true, true}, noneTwo{false, false};

    EXPECT_EQ(KeychainSecrets::deleteAllForHost(hostID), Status::Success);
    // All four host kinds go, while key accounts using the same kind names stay.
    EXPECT_EQ(present(hostAccounts), (QList<bool>{false, false, false, false}));
    EXPECT_EQ(present(keyAccounts), allTwo);

    EXPECT_EQ(KeychainSecrets::deleteAllForKey(keyID), Status::Success);
    EXPECT_EQ(present(keyAccounts), noneTwo);
    // Deletion by key id touches only that key's accounts.
    EXPECT_EQ(present(otherKeyAccounts), allTwo);

    // Deleting what is already gone is harmless.
    EXPECT_EQ(KeychainSecrets::deleteAllForKey(keyID), Status::Success);
    EXPECT_EQ(KeychainSecrets::deleteItem(hostAccounts.first()), Status::Success);
}

// On the main thread, where the in-app prompt lives, a blocking read of a
// protected item must not wait for itself; the asynchronous read shows the
// prompt and completes once it is answered.
TEST(KeychainSecrets, MainThreadReadsProtectedItemsAsynchronously)
{
    ScopedSecretStore store;
    InAppUserPresence presence;
    UserPresence::setShared(&presence);
    const QString account = hostAccount(KeychainSecretKind::password);
    ASSERT_EQ(KeychainSecrets::save(QStringLiteral("pw"), account, true, true), Status::Success);

    // The blocking read returns InteractionNotAllowed at once and never opens the prompt.
    EXPECT_EQ(KeychainSecrets::readResult(account, QStringLiteral("Edit db")).status,
              Status::InteractionNotAllowed);
    EXPECT_FALSE(presence.isAsking());

    QFuture<KeychainSecrets::ReadResult> future = KeychainSecrets::readAsync(account, QStringLiteral("Edit db"));
    // qWaitFor runs the event loop, which lets the asynchronous read open the prompt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAsking(); }));
    EXPECT_EQ(presence.reason(), QStringLiteral("Edit db"));
    // Confirming lets the pending read finish and yield the stored value.
    presence.answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }));
    EXPECT_EQ(future.result().value, QStringLiteral("pw"));
    EXPECT_FALSE(presence.isAsking());

    future = KeychainSecrets::readAsync(account, QStringLiteral("Edit db"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAsking(); }));
    // Dismissing the prompt ends the read as Cancelled.
    presence.dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }));
    EXPECT_EQ(future.result().status, Status::Cancelled);
    // presence is a local that is about to be destroyed, so the shared pointer is cleared before
    // it goes.
    UserPresence::setShared(nullptr);
}
