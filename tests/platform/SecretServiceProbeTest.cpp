/*
 * Checks how SecretServiceProbe sorts a D-Bus connection into a Finding: a bus address that cannot
 * be reached, a private bus with no keyring service, a private bus whose desktop services start on
 * demand without any keyring, and the test keyring session itself. The KeyringAdvice test checks
 * which findings give advice text. Each probe test uses its own private bus or connection name.
 */
#include "secrets/KeyringAdvice.h"
#include "platform/SecretServiceProbe.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

using Finding = SecretServiceProbe::Finding;

namespace {

// Prints a Finding as its number, so a failed expectation shows which value came back.
void PrintTo(Finding finding, std::ostream *out)
{
    *out << "Finding(" << int(finding) << ")";
}

} // namespace

TEST(SecretServiceProbe, NoBusAtAllIsSaidAsSuch)
{
    // The socket path is meant not to exist, so no bus ever answers.
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/ottavel-bus"), QStringLiteral("nowhere"));
    EXPECT_EQ(SecretServiceProbe::check(nowhere), Finding::NoSessionBus);
    // Drops the named connection so the name does not stay registered.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

TEST(SecretServiceProbe, BusWithoutAKeyringServiceHasNoSecretService)
{
    PrivateSessionBus bus;
    // An empty address means the private bus never started.
    ASSERT_FALSE(bus.address().isEmpty());
    EXPECT_EQ(SecretServiceProbe::check(bus.connection(QStringLiteral("probe"))), Finding::NoSecretService);
}

TEST(SecretServiceProbe, KeyringStartedOnDemandWithoutAnyKeyringAsksForOne)
{
    // As on a machine where gnome-keyring is installed but no login made a
    // keyring: the first save would ask for a new keyring's password.
    PrivateSessionBus bus(PrivateSessionBus::Services::Desktop);
    ASSERT_FALSE(bus.address().isEmpty());
    EXPECT_EQ(SecretServiceProbe::check(bus.connection(QStringLiteral("probe"))), Finding::NoDefaultKeyring);
}

TEST(SecretServiceProbe, UnlockedTestKeyringIsReady)
{
    if (qEnvironmentVariableIsEmpty("OTTAVEL_TEST_SECRET_SERVICE"))
        GTEST_SKIP() << "Runs only in the keyring session of scripts/test.";
    EXPECT_EQ(SecretServiceProbe::check(), Finding::Ready);
}

TEST(KeyringAdvice, SaysWhatIsMissingOnlyWhenSomethingIs)
{
    // Ready and Unknown give no advice; each other finding names what is missing.
    EXPECT_TRUE(KeyringAdvice::text(Finding::Ready).isEmpty());
    EXPECT_TRUE(KeyringAdvice::text(Finding::Unknown).isEmpty());
    EXPECT_TRUE(KeyringAdvice::text(Finding::NoSessionBus).contains(QStringLiteral("message bus")));
    EXPECT_TRUE(KeyringAdvice::text(Finding::NoSecretService).contains(QStringLiteral("GNOME Keyring")));
    EXPECT_TRUE(KeyringAdvice::text(Finding::NoDefaultKeyring).contains(QStringLiteral("new keyring")));
}
