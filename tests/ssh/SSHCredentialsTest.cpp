/*
 * Checks how SSHCredentials::authenticationMethod turns a host's stored keychain items into a
 * sign-in method, or into a typed SSHConnectionError when it cannot. Each test saves secrets
 * through KeychainSecrets, calls failureOf to get either the thrown error or nullopt, and compares
 * that with the expected kind or description. The cases cover missing and blank items, a reusable
 * key kept under its own account, key files that cannot be read or decrypted, keys whose halves
 * disagree, presence checks for protected items, and keyrings that refuse reads. The last test
 * branches on LockedKeyringSession::isChild, so its locking half runs only inside that session's
 * own keyring.
 */
#include "secrets/KeychainSecrets.h"
#include "keys/SSHKeyImportError.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHCredentials.h"

#include "platform/QtKeychainSecretStore.h"
#include "support/BcryptRoundsKey.h"
#include "support/HostFixtures.h"
#include "support/LockedKeyringSession.h"
#include "support/MismatchedKeyFiles.h"
#include "support/ScopedSecretStore.h"
#include "support/ScriptedUserPresence.h"
#include "support/SshKeygen.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = SSHConnectionError::Kind;

namespace {

// Saves the item without the two flags that the protected-secret tests set to true, so a host's
// read of it asks no presence question.
void store(const QString &value, const QUuid &hostID, KeychainSecretKind kind)
{
    KeychainSecrets::save(value, KeychainSecrets::account(hostID, kind), false, false);
}

// Turns the throw into a value so EXPECT_EQ can compare it with an expected error or with nullopt;
// a successful call yields nullopt, and any other exception type escapes and fails the test.
std::optional<SSHConnectionError> failureOf(const Host &host)
{
    try {
        SSHCredentials::authenticationMethod(host);
    } catch (const SSHConnectionError &error) {
        return error;
    }
    return std::nullopt;
}

// Setting authMethod to privateKey makes authenticationMethod read the host's key item and
// passphrase item instead of its password item.
Host keyHost(uint id)
{
    Host host = testHost(id, u"Key host"_s);
    host.authMethod = AuthMethod::privateKey;
    return host;
}

// gtest builds a new fixture for each TEST_F, so each test has a secrets object of its own; the
// keyring test also uses it to inject read failures through setFailure.
class SSHCredentialsTest : public ::testing::Test
{
protected:
    ScopedSecretStore secrets;
};

} // namespace

TEST_F(SSHCredentialsTest, ReadsThePasswordOrTheKeyOfTheHost)
{
    Host passwordHost = testHost(1, u"Password host"_s);
    // Nothing is stored yet for host 1, so the first call is expected to fail with
    // MissingCredential.
    EXPECT_EQ(failureOf(passwordHost), SSHConnectionError(Kind::MissingCredential));
    // An empty item is no password: the person is told none is stored
    // rather than that the server rejected an empty one.
    store(QString(), passwordHost.id, KeychainSecretKind::password);
    EXPECT_EQ(failureOf(passwordHost), SSHConnectionError(Kind::MissingCredential));
    store(u"pw"_s, passwordHost.id, KeychainSecretKind::password);
    const auto method = SSHCredentials::authenticationMethod(passwordHost);
    EXPECT_FALSE(method.usesPrivateKey());
    // The user name comes from testHost, which gives a host root when no user is passed to it.
    EXPECT_EQ(method.username(), u"root"_s);

    SshKeygen keygen;
    const Host ownKey = keyHost(2);
    EXPECT_EQ(failureOf(ownKey), SSHConnectionError(Kind::MissingCredential));
    // So is a blank key item (an earlier editor saved one for an empty
    // field): no key is set, and none is corrupted.
    store(u" \n"_s, ownKey.id, KeychainSecretKind::privateKey);
    EXPECT_EQ(failureOf(ownKey), SSHConnectionError(Kind::MissingCredential));
    // The generated ed25519 key has no passphrase, so no passphrase item is needed for it to be
    // accepted.
    store(keygen.generate(u"own"_s, u"ed25519"_s), ownKey.id, KeychainSecretKind::privateKey);
    EXPECT_TRUE(SSHCredentials::authenticationMethod(ownKey).usesPrivateKey());
}

TEST_F(SSHCredentialsTest, ReusableKeyNeverFallsBackToTheHostsOwnKey)
{
    SshKeygen keygen;
    const QString privateKey = keygen.generate(u"key"_s, u"ed25519"_s);
    Host host = keyHost(3);
    // Once keyIdentityID is set, the key is looked up under that identity's own account, which
    // holds nothing yet, even though the host's own key item was just saved.
    host.keyIdentityID = testHostId(300);
    store(privateKey, host.id, KeychainSecretKind::privateKey);
    // Told as the saved key gone, not as nothing stored for the host.
    EXPECT_EQ(failureOf(host), SSHConnectionError(Kind::SavedKeyMissing));

    // keyAccount is keyed by the identity ID, not the host ID; with the key saved there, the same
    // host signs in with it.
    KeychainSecrets::save(privateKey, KeychainSecrets::keyAccount(*host.keyIdentityID, KeychainSecretKind::privateKey),
                          false, false);
    EXPECT_TRUE(SSHCredentials::authenticationMethod(host).usesPrivateKey());
}

TEST_F(SSHCredentialsTest, TellsKeyProblemsApart)
{
    SshKeygen keygen;
    const QString encrypted = keygen.generate(u"encrypted"_s, u"ed25519"_s, u"secret"_s);
    const QString encryptedEcdsa = keygen.generate(u"encrypted-ecdsa"_s, u"ecdsa"_s, u"secret"_s);
    // The extra -b 384 arguments make ssh-keygen choose the P-384 curve, which the expected
    // unsupportedKeyType text names.
    const QString ecdsa = keygen.generate(u"ecdsa"_s, u"ecdsa"_s, QString(), {u"-b"_s, u"384"_s});
    const QString rsa = keygen.generate(u"rsa"_s, u"rsa"_s, u"secret"_s);
    const QString pemRsa = keygen.generate(u"pem"_s, u"rsa"_s, QString(), {u"-m"_s, u"PEM"_s});
    // -Z sets the cipher ssh-keygen encrypts the key with, here one the expected error says libssh
    // cannot decrypt.
    const QString chacha = keygen.generate(u"chacha"_s, u"ed25519"_s, u"secret"_s,
                                           {u"-Z"_s, u"chacha20-poly1305@openssh.com"_s});
    // Builds the expected error from SSHKeyImportError's own text, so these cases compare against
    // that class's wording rather than a copy of it.
    const auto keyProblem = [](SSHKeyImportError::Case c, const QString &payload) {
        return SSHConnectionError::invalidPrivateKey(SSHKeyImportError(c, payload).errorDescription());
    };
    // A passphrase of nullopt stores no passphrase item at all, while QString() stores an empty
    // one; an expected value of nullopt means a sign-in method is built.
    const struct
    {
        const char *name;
        QString key;
        std::optional<QString> passphrase;
        std::optional<SSHConnectionError> expected;
    } cases[] = {
        {"encrypted, no passphrase", encrypted, std::nullopt, SSHConnectionError(Kind::PassphraseRequired)},
        {"encrypted, empty passphrase", encrypted, QString(), SSHConnectionError(Kind::PassphraseRequired)},
        {"encrypted, wrong passphrase", encrypted, u"wrong"_s, SSHConnectionError(Kind::IncorrectPassphrase)},
        {"encrypted, right passphrase", encrypted, u"secret"_s, std::nullopt},
        {"encrypted RSA, right passphrase", rsa, u"secret"_s, std::nullopt},
        {"encrypted ECDSA asks for the passphrase first", encryptedEcdsa, std::nullopt,
         SSHConnectionError(Kind::PassphraseRequired)},
        {"ECDSA", ecdsa, std::nullopt, SSHConnectionError::unsupportedKeyType(u"ECDSA P-384"_s)},
        {"a cipher libssh cannot decrypt", chacha, u"secret"_s,
         keyProblem(SSHKeyImportError::unsupportedCipher, u"chacha20-poly1305@openssh.com"_s)},
        {"absurd key derivation, refused before any work", withBcryptRounds(encrypted, 4'294'967'295u),
         u"secret"_s, keyProblem(SSHKeyImportError::excessiveKeyDerivation, u"4294967295"_s)},
        {"not a key", u"ssh-ed25519 AAAA comment"_s, std::nullopt,
         SSHConnectionError::invalidPrivateKey(u"The private key format is invalid or corrupted"_s)},
        {"a key in the PEM format", pemRsa, std::nullopt,
         SSHConnectionError::invalidPrivateKey(
             u"This is an RSA private key in the PEM format. Ottavel reads ed25519 and RSA private keys in the "
             u"OpenSSH format. Rewrite the key file in that format with ssh-keygen -p -f FILE."_s)},
    };
    // Each case takes a new host number starting at 10, so items saved for one case are never read
    // by the next.
    uint id = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Host host = keyHost(id++);
        store(c.key, host.id, KeychainSecretKind::privateKey);
        // The passphrase item is saved only when the case has one, which is what separates the "no
        // passphrase" case from the empty one.
        if (c.passphrase)
            store(*c.passphrase, host.id, KeychainSecretKind::passphrase);
        EXPECT_EQ(failureOf(host), c.expected);
    }
    // A readable key of another type is no parse failure: the text names its
    // type and the types that are taken.
    EXPECT_EQ(SSHConnectionError::unsupportedKeyType(u"ECDSA P-384"_s).errorDescription(),
              u"Ottavel does not sign in with “\u2068ECDSA P-384\u2069” keys, the type of the key stored for this "
              u"host. It signs in with ed25519 and RSA OpenSSH private keys: edit the host and choose one."_s);
}

// A key stored before the halves were checked at import is refused at sign-in
// with the import's reason, where libssh alone would sign with it.
TEST_F(SSHCredentialsTest, AStoredKeyWhoseHalvesDisagreeIsRefused)
{
    SshKeygen keygen;
    const QString ed25519 = keygen.generate(u"ed"_s, u"ed25519"_s);
    // The last 32 bytes of an ed25519 public-key blob are the public key itself, so the altered
    // secret ends in another key's public half.
    const QByteArray otherBlob = publicKeyBlobOf(keygen.generate(u"other-ed"_s, u"ed25519"_s));
    const QString rsa = keygen.generate(u"rsa"_s, u"rsa"_s);
    const QString otherRsa = keygen.generate(u"other-rsa"_s, u"rsa"_s);
    // Both kinds of mismatch are expected to give this single message.
    const SSHConnectionError refused = SSHConnectionError::invalidPrivateKey(
        u"the public key in this file does not belong to its private key. The file is damaged or was altered; "
        u"use the key file that ssh-keygen wrote."_s);
    const struct
    {
        const char *name;
        QString key;
    } cases[] = {
        {"Ed25519 whose secret ends in another key", withEd25519SecretEndingIn(ed25519, otherBlob.last(32))},
        {"RSA with another key's primes", withRsaPrimesOf(rsa, otherRsa)},
    };
    // Host numbers start at 40 to keep these items apart from the other tests' hosts.
    uint id = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Host host = keyHost(id++);
        store(c.key, host.id, KeychainSecretKind::privateKey);
        EXPECT_EQ(failureOf(host), refused);
    }
}

TEST_F(SSHCredentialsTest, ProtectedSecretsAskForPresenceWithTheHostsName)
{
    // The scripted presence check declines with Cancelled until setAnswer changes it, and records
    // the reason text of each question asked.
    ScriptedUserPresence presence(UserPresence::Answer::Cancelled);
    Host host = testHost(20, u"Vault"_s);
    host.requireBiometrics = true;
    // Both flags set true store the password as a protected item, so reading it goes through the
    // presence check.
    KeychainSecrets::save(u"pw"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), true, true);

    // Dismissed, or the in-app prompt's Cancel: either is told as such, not
    // as a password that is missing.
    EXPECT_EQ(failureOf(host), SSHConnectionError(Kind::PresenceCheckCancelled));
    presence.setAnswer(UserPresence::Answer::Denied);
    // Denied is expected to map to the same kind as Cancelled.
    EXPECT_EQ(failureOf(host), SSHConnectionError(Kind::PresenceCheckCancelled));
    presence.setAnswer(UserPresence::Answer::Confirmed);
    EXPECT_EQ(failureOf(host), std::nullopt);
    // Three calls gave three questions, each naming the host between Unicode isolate marks so that
    // its text cannot reorder the sentence around it.
    EXPECT_EQ(presence.reasons(), QStringList(3, u"Authenticate to connect to \u2068Vault\u2069"_s));
    EXPECT_EQ(SSHConnectionError(Kind::PresenceCheckCancelled).errorDescription(),
              u"Local authentication was cancelled, so the password or key stored for this host was not read."_s);
    // A declined presence check is expected to count as a permanent failure.
    EXPECT_TRUE(SSHConnectionError(Kind::PresenceCheckCancelled).isPermanentFailure());
}

TEST_F(SSHCredentialsTest, AProtectedKeyAndItsPassphraseAskOnceATime)
{
    ScriptedUserPresence presence(UserPresence::Answer::Cancelled);
    Host host = keyHost(21);
    host.name = u"Vault key"_s;
    host.requireBiometrics = true;
    SshKeygen keygen;
    // accounts[0] is the key item and accounts[1] the passphrase item; both are saved protected
    // below.
    const QStringList accounts{KeychainSecrets::account(host.id, KeychainSecretKind::privateKey),
                               KeychainSecrets::account(host.id, KeychainSecretKind::passphrase)};
    KeychainSecrets::save(keygen.generate(u"vault"_s, u"ed25519"_s, u"secret"_s), accounts[0], true, true);
    KeychainSecrets::save(u"secret"_s, accounts[1], true, true);

    // Declined: one question, and the sign-in says so.
    EXPECT_EQ(failureOf(host), SSHConnectionError(Kind::PresenceCheckCancelled));
    // Declining the key's read asks no second question for the passphrase.
    EXPECT_EQ(presence.reasons().size(), 1);
    presence.setAnswer(UserPresence::Answer::Confirmed);
    EXPECT_EQ(failureOf(host), std::nullopt);
    // The confirmed sign-in adds just one question, making two in all, so key and passphrase are
    // read under a single answer.
    EXPECT_EQ(presence.reasons(), QStringList(2, u"Authenticate to connect to \u2068Vault key\u2069"_s));

    // Only the passphrase protected (saved while the host was not): still
    // one question, and declining it is told as such, not as a passphrase
    // that was never stored.
    KeychainSecrets::save(keygen.generate(u"vault2"_s, u"ed25519"_s, u"secret"_s), accounts[0], false, false);
    presence.setAnswer(UserPresence::Answer::Cancelled);
    EXPECT_EQ(failureOf(host), SSHConnectionError(Kind::PresenceCheckCancelled));
    // The one new question is for the still-protected passphrase, bringing the count from 2 to 3.
    EXPECT_EQ(presence.reasons().size(), 3);
}

// A keyring that holds the host's secrets but cannot hand them out is told
// apart from one without them: locked (a screen lock, a timeout, a cancelled
// unlock prompt), or out of reach.
TEST_F(SSHCredentialsTest, AKeyringThatCannotBeReadIsNoMissingSecret)
{
    const Host host = testHost(30, u"Behind the keyring"_s);
    // The password is stored readable, so only the injected failure stands between the host and a
    // sign-in.
    store(u"pw"_s, host.id, KeychainSecretKind::password);
    const struct
    {
        KeychainSecrets::Status failure;
        Kind expected;
    } cases[] = {
        {KeychainSecrets::Status::AccessDenied, Kind::KeyringLocked},
        {KeychainSecrets::Status::Unavailable, Kind::KeyringUnreadable},
        {KeychainSecrets::Status::TimedOut, Kind::KeyringUnreadable},
        {KeychainSecrets::Status::Failed, Kind::KeyringUnreadable},
    };
    for (const auto &c : cases) {
        // The status is traced as its integer value.
        SCOPED_TRACE(int(c.failure));
        // From here each read reports this status instead of the stored item.
        secrets->setFailure(c.failure);
        EXPECT_EQ(failureOf(host), SSHConnectionError(c.expected));
        // Host 31 has nothing stored, yet it gets the same keyring error, not MissingCredential.
        EXPECT_EQ(failureOf(keyHost(31)), SSHConnectionError(c.expected));
    }
    // Clearing the failure shows that the stored password was there all along.
    secrets->setFailure(std::nullopt);
    EXPECT_EQ(failureOf(host), std::nullopt);
    EXPECT_EQ(SSHConnectionError(Kind::KeyringLocked).errorDescription(),
              u"The system keyring is locked, so the password or key stored for this host could not be read. Unlock "
              u"it, then connect again: give the keyring's password when the desktop asks for it, or unlock the "
              u"keyring in the desktop's passwords app (such as Passwords and Keys)."_s);
    EXPECT_TRUE(SSHConnectionError(Kind::KeyringLocked).isPermanentFailure());
    // A locked keyring counts as permanent, while an unreadable one does not.
    EXPECT_FALSE(SSHConnectionError(Kind::KeyringUnreadable).isPermanentFailure());
}

namespace {

// Runs inside a keyring session of its own, which it locks.
void connectWithTheKeyringLocked()
{
    // A real QtKeychain store takes the shared slot for this child run; it is a local, so the slot
    // is cleared before it goes out of scope.
    QtKeychainSecretStore store;
    SecretStore::setShared(&store);
    const Host host = testHost(32, u"Locked away"_s);
    // The save must succeed before the lock, or the check below would not be testing a locked
    // keyring that holds the secret.
    ASSERT_EQ(KeychainSecrets::save(u"pw"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false,
                                    false),
              KeychainSecrets::Status::Success);
    // Locking after the save leaves the password in a keyring that can no longer hand it out.
    LockedKeyringSession::lockDefaultKeyring();
    EXPECT_EQ(failureOf(host), SSHConnectionError(Kind::KeyringLocked));
    // A host with nothing stored is still told so, locked or not.
    EXPECT_EQ(failureOf(testHost(33, u"Nothing stored"_s)), SSHConnectionError(Kind::MissingCredential));
    // Clears the shared pointer before the local store is destroyed, so it never points at a dead
    // object.
    SecretStore::setShared(nullptr);
}

} // namespace

TEST(SSHCredentialsLockedKeyring, SaysTheKeyringIsLocked)
{
    // Only the child session runs the checks; the parent's call starts that child for this test.
    if (LockedKeyringSession::isChild())
        connectWithTheKeyringLocked();
    else
        LockedKeyringSession::runCurrentTestInChild();
}
