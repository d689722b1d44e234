/*
 * Integration tests for SSHClientConnector::connect against real sshd fixtures, scripted loopback
 * peers and a second sshd used as a jump host. They cover host-key pinning, sign-in by password,
 * keyboard-interactive and key, and how each kind of failure becomes an SSHConnectionError with
 * its kind, quoted server text, permanence and connection-lost flags. The fixture holds a per-test
 * secret store and a HostKeyQuestions recorder that answers first-contact prompts. Its helpers
 * connect with a fresh cancellation and turn a thrown error into a return value. Many tests also
 * check the exact description of errors built directly, so a wording change shows up here.
 */
#include "common/VisibleText.h"
#include "secrets/KeychainSecrets.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHClientConnector.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHJumpClient.h"
#include "support/HostFixtures.h"
#include "support/HostKeyQuestions.h"
#include "support/HangingUpPeer.h"
#include "support/HostileSSHPeers.h"
#include "support/LoopbackTcpServer.h"
#include "support/PamPasswordSshd.h"
#include "support/ReservedLoopbackPort.h"
#include "support/ScopedLocalAccount.h"
#include "support/ScopedSecretStore.h"
#include "support/SshKeygen.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/SshdTestSuite.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <QPromise>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <memory>

using namespace Qt::StringLiterals;
using Kind = SSHConnectionError::Kind;

namespace {

// What a command run over the session prints.
QString runRemote(ssh_session session, const char *command)
{
    // Runs one exec request and collects everything the command writes until ssh_channel_read
    // returns zero or an error. If the channel cannot be made, opened or exec'd, the result is an
    // empty string, which the callers' comparisons then catch.
    ssh_channel channel = ssh_channel_new(session);
    QByteArray output;
    if (channel && ssh_channel_open_session(channel) == SSH_OK && ssh_channel_request_exec(channel, command) == SSH_OK) {
        char buffer[1024];
        int count = 0;
        while ((count = ssh_channel_read(channel, buffer, sizeof buffer, 0)) > 0)
            output.append(buffer, count);
        ssh_channel_close(channel);
    }
    ssh_channel_free(channel);
    // Trimmed so the trailing newline from echo or id does not enter the comparison.
    return QString::fromUtf8(output).trimmed();
}

SSHHostKeyPromptContext contextOf(const Host &host, SSHHostKeyPromptRole role)
{
    // Builds the context a prompt is expected to carry. The tests compare it field for field with
    // what HostKeyQuestions recorded, together with the role that tells the jump host from the
    // target.
    return {host.id, role, host.name, host.hostname, host.port, host.username};
}

// The suite's sshd is the target; a second one serves as the jump host.
class SSHClientConnectorTest : public SshdTestSuite
{
protected:
    // The jump sshd is made once per suite, next to the suite's own sshd. Its start result is kept
    // rather than asserted, so a jump server that fails to start skips each test in SetUp instead
    // of aborting the suite here.
    static void SetUpTestSuite()
    {
        SshdTestSuite::SetUpTestSuite();
        jump = new SshdFixture;
        jumpStarted = jump->start();
    }

    static void TearDownTestSuite()
    {
        // The jump server is deleted before the base class tears down the suite's own sshd.
        delete jump;
        SshdTestSuite::TearDownTestSuite();
    }

    void SetUp() override
    {
        SshdTestSuite::SetUp();
        // Every test here is skipped when the jump server did not start, so no test checks it
        // again.
        if (!jumpStarted)
            GTEST_SKIP() << "no jump sshd: " << jump->errorString().toStdString();
    }

    SSHClientConnector::Clients connect(const Host &host, const std::optional<Host> &jumpHost = std::nullopt)
    {
        // Each call gets its own cancellation that nothing cancels, and the fixture's recorder as
        // the first-contact handler.
        return SSHClientConnector::connect(host, jumpHost, questions.handler(), std::make_shared<SSHCancellation>());
    }

    SSHConnectionError failureOf(const Host &host, const std::optional<Host> &jumpHost = std::nullopt)
    {
        // Turns the thrown error into a value so cases can compare it with EXPECT_EQ. A connection
        // that succeeds is recorded as a failure, and a NotConnected error is returned so the
        // caller's own checks still run.
        try {
            connect(host, jumpHost);
        } catch (const SSHConnectionError &error) {
            return error;
        }
        ADD_FAILURE() << "the connection succeeded";
        return SSHConnectionError(Kind::NotConnected);
    }

    // Shared by every test of the suite; created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static inline SshdFixture *jump = nullptr;
    static inline bool jumpStarted = false;

    // One per test, so pins and credentials saved by one test are not seen by the next;
    // UnreadablePinFailsInsteadOfAskingAgain puts it back as the shared store.
    ScopedSecretStore secrets;
    HostKeyQuestions questions;
};

} // namespace

TEST_F(SSHClientConnectorTest, FirstContactAsksOnceAndPinsTheServerKey)
{
    const Host host = accountKeyHost(1, u"Target"_s, sshd());
    {
        // The clients live only inside this block, so the session is closed before the pin is
        // checked and the host is connected to again.
        const auto clients = connect(host);
        EXPECT_EQ(runRemote(clients.client->session(), "echo connected-as-$(id -un)"),
                  u"connected-as-"_s + sshd().account().name());
        EXPECT_EQ(clients.jumpClient, nullptr);
    }
    const SSHHostKeyPromptRequest expected{contextOf(host, SSHHostKeyPromptRole::TargetHost),
                                           sshd().hostKeyFingerprint()};
    EXPECT_EQ(questions.asked(), QList{expected});
    EXPECT_TRUE(expected.fingerprint.startsWith(u"SHA256:"_s));
    // "SHA256:" is 7 characters, and a 32-byte SHA-256 digest in unpadded base64 is 43, so the
    // whole fingerprint is 50 characters.
    EXPECT_EQ(expected.fingerprint.size(), 7 + 43);
    EXPECT_EQ(pinnedFingerprint(host.id), expected.fingerprint);

    // With the pin in place, the second connection must succeed without a new prompt.
    connect(host);
    EXPECT_EQ(questions.asked().size(), 1) << "a pinned key is not asked about again";
}

TEST_F(SSHClientConnectorTest, RejectedKeyIsNotPinned)
{
    // A recorder that answers every prompt with Reject, used here instead of the fixture's.
    HostKeyQuestions rejecting(HostKeyTrustDecision::Reject);
    const Host host = accountKeyHost(2, u"Target"_s, sshd());
    try {
        SSHClientConnector::connect(host, std::nullopt, rejecting.handler(), std::make_shared<SSHCancellation>());
        ADD_FAILURE() << "a rejected key connected";
    } catch (const SSHConnectionError &error) {
        EXPECT_EQ(error, SSHConnectionError(Kind::HostKeyRejected));
    }
    EXPECT_EQ(rejecting.asked().size(), 1);
    // Rejecting leaves no pin, so a later attempt would ask again.
    EXPECT_EQ(pinnedFingerprint(host.id), std::nullopt);
}

TEST_F(SSHClientConnectorTest, PinThatDiffersEvenInLetterCaseIsAMismatch)
{
    const Host host = accountKeyHost(3, u"Target"_s, sshd());
    const QString presented = sshd().hostKeyFingerprint();
    // Only the part after the 7-character "SHA256:" prefix is lower-cased, so the pin differs from
    // the presented key in letter case alone. Base64 is case-sensitive, so the two are different
    // digests and the connector must compare them exactly.
    const QString pinned = u"SHA256:"_s + presented.mid(7).toLower();
    ASSERT_NE(pinned, presented);
    KeychainSecrets::saveHostKeyFingerprint(pinned, host.id);

    // A mismatch neither prompts nor replaces the stored pin.
    EXPECT_EQ(failureOf(host), SSHConnectionError::hostKeyMismatch(pinned, presented));
    EXPECT_TRUE(questions.asked().isEmpty());
    EXPECT_EQ(pinnedFingerprint(host.id), pinned);
}

TEST_F(SSHClientConnectorTest, ChangedServerKeyIsAMismatchAndKeepsThePin)
{
    // A server of its own, because restarting with a new host key would disturb the suite's shared
    // sshd.
    SshdFixture reinstalled;
    ASSERT_TRUE(reinstalled.start()) << reinstalled.errorString().toStdString();
    Host host = accountKeyHost(4, u"Reinstalled"_s, reinstalled);
    connect(host);
    const QString trusted = reinstalled.hostKeyFingerprint();
    ASSERT_EQ(pinnedFingerprint(host.id), trusted);

    // After the restart the port is read again, since the server may listen on another one.
    ASSERT_TRUE(reinstalled.restartWithNewHostKey()) << reinstalled.errorString().toStdString();
    host.port = reinstalled.port();
    const SSHConnectionError error = failureOf(host);
    // The error carries the pinned fingerprint first and the newly presented one second.
    EXPECT_EQ(error, SSHConnectionError::hostKeyMismatch(trusted, reinstalled.hostKeyFingerprint()));
    EXPECT_TRUE(error.isPermanentFailure());
    EXPECT_EQ(pinnedFingerprint(host.id), trusted);
    // Only the first contact asked; the mismatch did not.
    EXPECT_EQ(questions.asked().size(), 1);
}

namespace {

// A keyring that cannot hand out pinned fingerprints (say, locked) while
// every other item reads.
class PinsUnreadableStore : public InMemorySecretStore
{
protected:
    StoredItem readItem(const QString &service, const QString &account) override
    {
        // Reading any host-key pin fails with AccessDenied; every other item is read from the
        // in-memory store as usual.
        if (account.endsWith(u"#hostKeyFingerprint"_s))
            return {Status::AccessDenied, {}, false};
        return InMemorySecretStore::readItem(service, account);
    }
};

} // namespace

TEST_F(SSHClientConnectorTest, UnreadablePinFailsInsteadOfAskingAgain)
{
    PinsUnreadableStore store;
    // The store is swapped in for this test only and put back before the checks, because it is a
    // local that is destroyed at the end of the test.
    SecretStore::setShared(&store);
    const Host host = accountKeyHost(5, u"Target"_s, sshd());
    const SSHConnectionError error = failureOf(host);
    SecretStore::setShared(&*secrets);
    // The failed read is passed on as Underlying instead of being taken for an absent pin.
    EXPECT_EQ(error.kind(), Kind::Underlying);
    EXPECT_TRUE(questions.asked().isEmpty()) << "a locked keyring is no first contact";
}

TEST_F(SSHClientConnectorTest, PasswordLogin)
{
    ScopedLocalAccount account;
    // Needs a real local account with a password. Where the environment cannot create one, the
    // test is skipped rather than failed.
    if (!account.isValid() || !account.setRandomPassword())
        GTEST_SKIP() << account.errorString().toStdString();
    const Host host = passwordHost(6, u"Password"_s, sshd(), account.name(), account.password());
    const auto clients = connect(host);
    EXPECT_EQ(runRemote(clients.client->session(), "id -un"), account.name());

    // The same account with a suffix added to its password, so the two can never match.
    const Host wrong = passwordHost(7, u"Wrong"_s, sshd(), account.name(), account.password() + u"-wrong"_s);
    const SSHConnectionError error = failureOf(wrong);
    EXPECT_EQ(error, SSHConnectionError(Kind::PasswordRefused));
    // Permanent: retrying with the same stored password cannot succeed.
    EXPECT_TRUE(error.isPermanentFailure());
}

// Servers whose passwords go through PAM and not the "password" method, as
// `ssh` signs in to them with the same password: as the host itself and as
// its jump host.
TEST_F(SSHClientConnectorTest, PasswordLoginThroughKeyboardInteractive)
{
    ScopedLocalAccount account;
    if (!account.isValid() || !account.setRandomPassword())
        GTEST_SKIP() << account.errorString().toStdString();
    PamPasswordSshd pam;
    ASSERT_TRUE(pam.start()) << pam.errorString().toStdString();
    const Host host = passwordHost(8, u"PAM"_s, pam, account.name(), account.password());
    // The clients here are a temporary, dropped at the end of this statement.
    EXPECT_EQ(runRemote(connect(host).client->session(), "id -un"), account.name());
    // Logged before the server lets the client in.
    EXPECT_NE(pam.log().indexOf(u"Accepted keyboard-interactive/pam for "_s + account.name()), -1);

    // The PAM server now serves as jump host, so password sign-in through keyboard-interactive is
    // also checked for the first hop.
    Host inner = accountKeyHost(9, u"Inner"_s, sshd());
    inner.jumpHostID = host.id;
    // The remote shell computes 6*7, so seeing 42 shows the command ran on the target and was not
    // just echoed back.
    EXPECT_EQ(runRemote(connect(inner, host).client->session(), "echo through-$((6*7))"), u"through-42"_s);

    const Host wrong = passwordHost(16, u"Wrong"_s, pam, account.name(), account.password() + u"-wrong"_s);
    EXPECT_EQ(failureOf(wrong), SSHConnectionError(Kind::PasswordRefused));

    // A server that takes keys only says so, for a password as for a key.
    SshdFixture keysOnly({u"PasswordAuthentication no"_s});
    ASSERT_TRUE(keysOnly.start()) << keysOnly.errorString().toStdString();
    const SSHConnectionError refused = failureOf(passwordHost(17, u"Keys only"_s, keysOnly, account.name(),
                                                              account.password()));
    // The methods the server offers, here only publickey, are carried in the error and listed in
    // its description.
    EXPECT_EQ(refused, SSHConnectionError::credentialNotOffered(Kind::PasswordNotOffered, {u"publickey"_s}));
    EXPECT_EQ(refused.errorDescription(),
              u"The server does not accept a password for this account. It offers: publickey."_s);
}

TEST_F(SSHClientConnectorTest, KeyLoginWithEncryptedAndRsaKeys)
{
    SshKeygen keygen;
    const struct
    {
        const char *type;
        QString passphrase;
    } keys[] = {{"rsa", QString()}, {"ed25519", u"pass phrase"_s}};
    // Ids 10 and 11, one per key, so their stored secrets stay apart.
    uint id = 10;
    for (const auto &key : keys) {
        SCOPED_TRACE(key.type);
        const QString name = QString::fromLatin1(key.type);
        const QString privateKey = keygen.generate(name, name, key.passphrase);
        ASSERT_TRUE(sshd().authorize(keygen.publicKeyLine(name, key.passphrase)));
        // Built by hand instead of with accountKeyHost, so that the key tried is this loop's
        // generated one.
        Host host = testHost(id++, name, u"127.0.0.1"_s, sshd().account().name(), sshd().port());
        host.authMethod = AuthMethod::privateKey;
        // The private key and its passphrase are saved under this host's id. For the RSA key the
        // passphrase saved is empty.
        KeychainSecrets::save(privateKey, KeychainSecrets::account(host.id, KeychainSecretKind::privateKey), false, false);
        KeychainSecrets::save(key.passphrase, KeychainSecrets::account(host.id, KeychainSecretKind::passphrase), false, false);
        const auto clients = connect(host);
        EXPECT_EQ(runRemote(clients.client->session(), "echo ok"), u"ok"_s);
    }
}

// A key the server does not take is told as a refused key, with its type
// and what the server offers; servers that take passwords too say so.
TEST_F(SSHClientConnectorTest, ARefusedKeySaysSo)
{
    SshKeygen keygen;
    // Both password and keyboard-interactive are off, so this server offers publickey alone.
    SshdFixture keysOnly({u"PasswordAuthentication no"_s, u"KbdInteractiveAuthentication no"_s});
    ASSERT_TRUE(keysOnly.start()) << keysOnly.errorString().toStdString();
    const struct
    {
        const char *type;
        const SshdFixture &server;
        SSHConnectionError expected;
    } cases[] = {
        {"ed25519", sshd(), SSHConnectionError::keyRefused(u"Ed25519"_s, {u"publickey"_s, u"password"_s})},
        {"rsa", keysOnly, SSHConnectionError::keyRefused(u"RSA"_s, {u"publickey"_s})},
    };
    // Ids 18 and 19, one per case.
    uint id = 18;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QString type = QString::fromLatin1(c.type);
        // Never authorised.
        const QString stranger = keygen.generate(u"stranger-"_s + type, type);
        Host host = testHost(id++, type, u"127.0.0.1"_s, c.server.account().name(), c.server.port());
        host.authMethod = AuthMethod::privateKey;
        KeychainSecrets::save(stranger, KeychainSecrets::account(host.id, KeychainSecretKind::privateKey), false, false);
        const SSHConnectionError error = failureOf(host);
        // The whole error is compared, so the kind, the key type and the offered methods must all
        // match.
        EXPECT_EQ(error, c.expected) << error.errorDescription().toStdString();
        EXPECT_TRUE(error.isPermanentFailure());
    }
}

// Servers that `ssh` signs in to with the algorithms it offers last.
TEST_F(SSHClientConnectorTest, SignsInWhereTheOnlyMACIsSHA1)
{
    uint id = 24;
    // Both the plain and the encrypt-then-MAC SHA-1 variants, as ids 24 and 25.
    for (const QString &mac : {u"hmac-sha1"_s, u"hmac-sha1-etm@openssh.com"_s}) {
        SCOPED_TRACE(mac.toStdString());
        // A cipher with a MAC of its own (AES-GCM, ChaCha20) needs none.
        SshdFixture old({u"Ciphers aes128-ctr"_s, u"MACs "_s + mac});
        ASSERT_TRUE(old.start()) << old.errorString().toStdString();
        const auto clients = connect(accountKeyHost(id++, u"Old MACs"_s, old));
        // The MAC negotiated for incoming data must be exactly the one the server was limited to.
        EXPECT_EQ(QString::fromUtf8(ssh_get_hmac_in(clients.client->session())), mac);
        EXPECT_EQ(runRemote(clients.client->session(), "echo ok"), u"ok"_s);
    }
}

TEST_F(SSHClientConnectorTest, NetworkFailuresAreMapped)
{
    // A loopback port with nothing listening, so connecting to it is refused. A zero port means
    // none could be reserved, and the test stops.
    const ReservedLoopbackPort closedPort;
    ASSERT_NE(closedPort.port(), 0);
    Host closed = accountKeyHost(20, u"Closed"_s, sshd());
    closed.port = closedPort.port();
    Host unknown = accountKeyHost(21, u"Unknown"_s, sshd());
    // The .invalid top-level domain is reserved and never resolves, so the name lookup fails.
    unknown.hostname = u"ottavel-no-such-host.invalid"_s;

    EXPECT_EQ(failureOf(closed), SSHConnectionError(Kind::ConnectionRefused));
    EXPECT_EQ(failureOf(unknown), SSHConnectionError(Kind::DnsFailure));
    // Neither failure got as far as a host key, so nothing was asked.
    EXPECT_TRUE(questions.asked().isEmpty());
}

TEST_F(SSHClientConnectorTest, PeersThatDoNotSpeakSSHAreToldByWhatTheySent)
{
    // An unencrypted packet of a type no server sends first: length, padding
    // length, type 99, then its padding.
    const QByteArray packetOutOfPlace = QByteArray::fromHex("0000000c0a63") + QByteArray(10, '\0');
    // Counts the bytes the endless peers have written. It is reset before each case and bounded by
    // the check at the end of the loop.
    std::atomic<qint64> sent = 0;
    // An endless line is quoted as its first 239 characters followed by an ellipsis.
    const QString longLine = QString(239, u'x') + u"…"_s;
    const struct
    {
        const char *peer;
        LoopbackTcpServer::Handler handler;
        Kind expected;
        // The peer's first line, written out as the message quotes it.
        QString firstLine;
    } cases[] = {
        {"endless lines before the version line", HostileSSHPeers::endless("hello\r\n", sent), Kind::NotSSHServer,
         u"hello"_s},
        {"one line without end", HostileSSHPeers::endless("x", sent), Kind::NotSSHServer, longLine},
        {"a line, then silence", HostileSSHPeers::saying("HELLO\r\n"), Kind::NotSSHServer, u"HELLO"_s},
        {"a line without end, then silence", HostileSSHPeers::saying("HELLO"), Kind::NotSSHServer, u"HELLO"_s},
        {"a line, then a close", HostileSSHPeers::sayingAndClosing("HELLO\n"), Kind::ClosedWithoutSSH, u"HELLO"_s},
        {"a web server", HostileSSHPeers::sayingAndClosing("HTTP/1.1 400 Bad Request\r\nServer: nginx\r\n"
                                                           "Connection: close\r\n\r\n<html></html>"),
         Kind::ClosedWithoutSSH, u"HTTP/1.1 400 Bad Request"_s},
        {"bytes that are no text", HostileSSHPeers::sayingAndClosing(QByteArray::fromHex("15030100020228")),
         Kind::ClosedWithoutSSH, u"^U^C^A^@^B^B("_s},
        // What a busy OpenSSH server says before it hangs up: worth a retry,
        // with its words shown.
        {"a busy server", HostileSSHPeers::sayingAndClosing("Exceeded MaxStartups\r\n"), Kind::ClosedWithoutSSH,
         u"Exceeded MaxStartups"_s},
        {"text after the version line", HostileSSHPeers::saying("SSH-2.0-Fake\r\nhello there, garbage\n"),
         Kind::NotSSHServer},
        {"a packet out of place after the version line",
         HostileSSHPeers::saying("SSH-2.0-Fake\r\n" + packetOutOfPlace), Kind::NotSSHServer},
        // "SSH-1.99" also offers SSH-2; a bare SSH-1 server can never be reached.
        {"an SSH-1 server", HostileSSHPeers::saying("SSH-1.5-OldServer\r\n"), Kind::ServerSpeaksOnlySSH1},
        {"an SSH-1 server that closes", HostileSSHPeers::sayingAndClosing("SSH-1.5-OldServer\r\n"),
         Kind::ServerSpeaksOnlySSH1},
        {"SSH-1.99 followed by garbage", HostileSSHPeers::saying("SSH-1.99-Fake\r\nhello there, garbage\n"),
         Kind::NotSSHServer},
    };
    // One host record serves every case, with its port pointed at that case's peer.
    Host host = accountKeyHost(60, u"Impostor"_s, sshd());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peer);
        sent = 0;
        // The lambda scopes the peer, so it is shut down before the checks while failureOf runs
        // while it still listens.
        const SSHConnectionError error = [&] {
            LoopbackTcpServer peer(c.handler);
            host.port = peer.port();
            return failureOf(host);
        }();
        EXPECT_EQ(error.kind(), c.expected) << error.errorDescription().toStdString();
        // Control characters in the quoted line are made visible before comparison. Cases that
        // give no first line expect empty text.
        EXPECT_EQ(VisibleText::visible(error.text()), c.firstLine);
        // Only a peer that hung up before its version line counts as a lost connection worth
        // retrying; every other case here is permanent.
        EXPECT_EQ(error.isPermanentFailure(), c.expected != Kind::ClosedWithoutSSH);
        EXPECT_EQ(error.isConnectionLost(), c.expected == Kind::ClosedWithoutSSH);
        // The client stopped reading at its bound; what the peer got out
        // beyond that sat in the sockets' buffers.
        EXPECT_LT(sent.load(), 16 * 1024 * 1024);
    }
    // These descriptions are checked on errors built directly, apart from any peer.
    EXPECT_EQ(SSHConnectionError(Kind::NotSSHServer).errorDescription(),
              u"The server did not answer as an SSH server."_s);
    // The quoted words sit inside curly quotes, wrapped in the isolate marks U+2068 and U+2069.
    EXPECT_EQ(SSHConnectionError::notSpeakingSSH(Kind::ClosedWithoutSSH, u"Exceeded MaxStartups"_s).errorDescription(),
              u"The server closed the connection before its SSH version line. It sent: “\u2068Exceeded MaxStartups\u2069”."_s);
    EXPECT_EQ(SSHConnectionError(Kind::ServerSpeaksOnlySSH1).errorDescription(),
              u"The server speaks only the old SSH-1 protocol, which is not supported."_s);
    // No peer here reached the host-key stage, so nothing was asked.
    EXPECT_TRUE(questions.asked().isEmpty());
}

// Cut off at the connect time-out all the same, but a peer that sent
// something is told apart from one that never answered. The three wait out
// the time-out side by side.
TEST_F(SSHClientConnectorTest, APeerThatAnswersTooSlowlyIsNotTakenForOneThatNeverAnswered)
{
    using namespace std::chrono_literals;
    const struct
    {
        const char *peer;
        LoopbackTcpServer::Handler handler;
        SSHConnectionError expected;
    } cases[] = {
        {"a version line, one byte a second", HostileSSHPeers::dripping("SSH-2.0-OpenSSH_9.2p1\r\n", 1s),
         SSHConnectionError(Kind::AnsweredTooSlowly)},
        {"a line before it, one byte a second", HostileSSHPeers::dripping("Slow\r\nSSH-2.0-OpenSSH_9.2p1\r\n", 1s),
         SSHConnectionError(Kind::AnsweredTooSlowly)},
        {"nothing at all", HostileSSHPeers::saying({}), SSHConnectionError(Kind::SentNoVersion)},
    };
    // A std::list keeps each server at its address as more are added. It is declared before the
    // futures, so the servers are destroyed after them and outlive every attempt still running
    // against them.
    std::list<LoopbackTcpServer> peers;
    std::list<std::future<SSHConnectionError>> failures;
    uint id = 62;
    for (const auto &c : cases) {
        Host host = accountKeyHost(id++, QString::fromLatin1(c.peer), sshd());
        host.port = peers.emplace_back(c.handler).port();
        // Each attempt runs on its own thread, so all three wait out the connect time-out together
        // and the test takes about one time-out, not three.
        failures.push_back(std::async(std::launch::async, [this, host] { return failureOf(host); }));
    }
    // The futures are read in the order their cases were added.
    auto failure = failures.begin();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peer);
        const SSHConnectionError error = (failure++)->get();
        EXPECT_EQ(error, c.expected);
        // All three are time-outs: counted as a lost connection and worth another attempt.
        EXPECT_TRUE(error.isConnectionLost());
        EXPECT_FALSE(error.isPermanentFailure());
    }
    EXPECT_EQ(SSHConnectionError(Kind::AnsweredTooSlowly).errorDescription(),
              u"Connection timed out. The host answered, but too slowly to finish connecting within 30 seconds — it "
              u"or the network may be overloaded."_s);
    EXPECT_EQ(SSHConnectionError(Kind::SentNoVersion).errorDescription(),
              u"Connection timed out. The host accepted the connection but sent no SSH version within 30 seconds — "
              u"its SSH server may be stuck or overloaded, or another service may be listening on that port."_s);
}

TEST_F(SSHClientConnectorTest, LinesBeforeTheVersionLineAreSkippedUpToTheBound)
{
    Host host = accountKeyHost(61, u"Behind a greeter"_s, sshd());
    {
        // Also a server that waits for the client's version line first.
        LoopbackTcpServer greeter(HostileSSHPeers::linesBeforeServer(1024, int(sshd().port())));
        // With 1024 lines ahead of the version line, the greeter still leads to a working session.
        host.port = greeter.port();
        const auto clients = connect(host);
        EXPECT_EQ(runRemote(clients.client->session(), "echo behind-$((6*7))"), u"behind-42"_s);
    }
    // One more line, 1025, exceeds the bound. The error then quotes the greeter's first line
    // rather than reaching sshd.
    LoopbackTcpServer tooTalkative(HostileSSHPeers::linesBeforeServer(1025, int(sshd().port())));
    host.port = tooTalkative.port();
    EXPECT_EQ(failureOf(host), SSHConnectionError::notSpeakingSSH(Kind::NotSSHServer, u"Welcome, this is line"_s));
}

// Servers configured so that `ssh` cannot talk to them either, and peers
// that hang up: each says what happened, with what the server gave.
TEST_F(SSHClientConnectorTest, HandshakeFailuresNameTheirCause)
{
    SshKeygen keygen;
    // A DSA key for the case whose server offers only ssh-dss host keys.
    keygen.generate(u"dsa"_s, u"dsa"_s);
    const struct
    {
        const char *server;
        QStringList config;
        LoopbackTcpServer::Handler peer;
        Kind kind;
        // What the server offered.
        QString serverText;
        // One of the app's own algorithms of that sort, as libssh offers them.
        QString ours;
    } cases[] = {
        {"only ssh-dss host keys", {u"HostKey "_s + keygen.path(u"dsa"_s), u"HostKeyAlgorithms ssh-dss"_s}, {},
         Kind::NoCommonHostKeyType, u"ssh-dss"_s, u"ssh-ed25519"_s},
        {"only diffie-hellman-group1-sha1", {u"KexAlgorithms diffie-hellman-group1-sha1"_s}, {},
         Kind::NoCommonKeyExchange, u"diffie-hellman-group1-sha1"_s, u"curve25519-sha256"_s},
        {"only 3des-cbc", {u"Ciphers 3des-cbc"_s}, {}, Kind::NoCommonCipher, u"3des-cbc"_s, u"aes256-ctr"_s},
        {"only hmac-md5", {u"Ciphers aes128-ctr"_s, u"MACs hmac-md5"_s}, {}, Kind::NoCommonMAC, u"hmac-md5"_s,
         u"hmac-sha2-256"_s},
        // Both in one read: libssh's own write after the mismatch used to
        // overwrite its text with "Socket error: Success".
        {"a version line and an offer of only 3des-cbc at once", {},
         HostileSSHPeers::answeringThenClosing(HostileSSHPeers::versionAndKeyExchangeOffer("3des-cbc")),
         Kind::NoCommonCipher, u"3des-cbc"_s, u"aes256-ctr"_s},
        {"a version line, then a close", {}, HostileSSHPeers::sayingAndClosing("SSH-2.0-Fake\r\n"),
         Kind::ClosedByServer, QString(), QString()},
        {"a version line, and a close once the client spoke", {},
         HostileSSHPeers::answeringThenClosing("SSH-2.0-Fake\r\n"), Kind::ClosedByServer, QString(), QString()},
    };
    uint id = 80;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        // Constructed in every case but started only when the case has no scripted peer. Its
        // config limits the server to the one algorithm named in the case.
        SshdFixture server(c.config);
        std::optional<LoopbackTcpServer> peer;
        Host host = accountKeyHost(id++, QString::fromLatin1(c.server), sshd());
        // An empty handler means the case uses the real sshd with its restricted config.
        if (c.peer) {
            host.port = peer.emplace(c.peer).port();
        } else {
            ASSERT_TRUE(server.start()) << server.errorString().toStdString();
            host.port = server.port();
        }
        const SSHConnectionError error = failureOf(host);
        EXPECT_EQ(error.kind(), c.kind) << error.errorDescription().toStdString();
        // The text holds what the server offered. It is empty for a plain close.
        EXPECT_EQ(error.text(), c.serverText);
        // The client's offer is a comma-separated list. The named algorithm must appear in it
        // exactly when the case names one, so an error that is only a close must carry no offer.
        EXPECT_EQ(error.clientOffer().split(u", "_s, Qt::SkipEmptyParts).contains(c.ours), !c.ours.isEmpty())
            << error.clientOffer().toStdString();
        // Only the hang-up is a lost connection and may be retried; an algorithm mismatch is
        // permanent.
        EXPECT_EQ(error.isPermanentFailure(), c.kind != Kind::ClosedByServer);
        EXPECT_EQ(error.isConnectionLost(), c.kind == Kind::ClosedByServer);
    }
    EXPECT_TRUE(questions.asked().isEmpty());
    EXPECT_EQ(SSHConnectionError::noCommonAlgorithm(Kind::NoCommonHostKeyType, {u"ssh-dss"_s},
                                                    {u"ssh-ed25519"_s, u"rsa-sha2-512"_s})
                  .errorDescription(),
              u"The server and this app have no host key type in common, so they cannot talk securely. The server "
              u"offers: ssh-dss. This app supports: ssh-ed25519, rsa-sha2-512."_s);
    EXPECT_EQ(SSHConnectionError(Kind::ClosedByServer).errorDescription(),
              u"The server closed the connection before the SSH handshake was done. It may be busy, or refuse "
              u"connections from this address."_s);
}

// A server that hangs up while signing us in ends the attempt at once (not
// after the connect time-out), and one that says why is quoted, as `ssh`
// prints it: OpenSSH after too many refused passwords, by the "password"
// method and through PAM, and scripted servers at other moments.
TEST_F(SSHClientConnectorTest, AServerThatHangsUpDuringSignInSaysWhyAtOnce)
{
    using Moment = HangingUpPeer::Moment;
    // Control bytes and a right-to-left override, rendered as the expected description further
    // down shows, followed by 300 x's. It checks that a reason is shown with its controls visible
    // and is cut to a bound.
    const QByteArray deceiving = "\x1b[2J\xe2\x80\xae" + QByteArray(300, 'x');
    const struct
    {
        const char *name;
        HangingUpPeer::Script script;
        SSHConnectionError expected;
    } cases[] = {
        {"blocked at the first request",
         {Moment::SignInService, "Access from your address is blocked \xe2\x80\x94 see the admin."},
         SSHConnectionError::disconnectedByServer(u"Access from your address is blocked \u2014 see the admin."_s)},
        {"closed for maintenance after the password",
         {Moment::Password, "Logins are closed for maintenance until 04:00 UTC"},
         SSHConnectionError::disconnectedByServer(u"Logins are closed for maintenance until 04:00 UTC"_s)},
        {"a reason written to deceive, and too long", {Moment::Password, deceiving},
         SSHConnectionError::disconnectedByServer(QString::fromUtf8(deceiving))},
        // Past the key exchange, a close names the sign-in as its stage. A
        // banner sent after the password is the server's reason; one sent
        // before any credential is its notice, never taken for a reason.
        {"closed without a word after the password", {Moment::Password, std::nullopt},
         SSHConnectionError::closedDuringSignIn({}, {})},
        {"closed after a banner", {Moment::Password, std::nullopt, {}, "Your account has expired.\r\n"},
         SSHConnectionError::closedDuringSignIn(u"Your account has expired."_s, {})},
        {"closed after the password, a notice sent before it",
         {Moment::Password, std::nullopt, {}, std::nullopt, "Authorized use only: all activity is logged.\n"},
         SSHConnectionError::closedDuringSignIn({}, u"Authorized use only: all activity is logged."_s)},
        {"closed after a notice and, after the password, a banner",
         {Moment::Password, std::nullopt, {}, "Account locked.\n", "Authorized use only.\n"},
         SSHConnectionError::closedDuringSignIn(u"Account locked."_s, u"Authorized use only."_s)},
        {"closed at the first request after a banner of several lines",
         {Moment::SignInService, std::nullopt, {}, "\x1b[31mNo\x1b[m access\r\n\r\n\tafter 18:00\x07\n"},
         SSHConnectionError::closedDuringSignIn({}, u"[31mNo[m access after 18:00"_s)},
    };
    // Ids from 100, one per case; the oversized and one-try servers take the ids that follow.
    uint id = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HangingUpPeer peer(c.script);
        ASSERT_NE(peer.port(), 0);
        Host host = testHost(id++, QString::fromLatin1(c.name), u"127.0.0.1"_s, u"someone"_s, peer.port());
        // A stored password for each case's host, so the client signs in with a credential the
        // scripted peer can answer.
        KeychainSecrets::save(u"pass word"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false,
                              false);
        const SSHConnectionError error = failureOf(host);
        EXPECT_EQ(error, c.expected) << error.errorDescription().toStdString();
        EXPECT_TRUE(error.isConnectionLost());
        // Only a disconnect that states a reason is permanent. A close during sign-in may be
        // retried.
        EXPECT_EQ(error.isPermanentFailure(), c.expected.kind() == Kind::DisconnectedByServer);
    }
    // With both a reason and a notice, only the reason appears in the description.
    EXPECT_EQ(SSHConnectionError::closedDuringSignIn(u"Your account has expired."_s, u"Authorized use only."_s)
                  .errorDescription(),
              u"The server ended the connection during sign-in. It said: \u201c\u2068Your account has "
              u"expired.\u2069\u201d"_s);
    EXPECT_EQ(SSHConnectionError::closedDuringSignIn({}, {}).errorDescription(),
              u"The server ended the connection during sign-in without giving a reason. It may refuse this account, "
              u"or the time it allows for signing in ran out."_s);
    // With no reason given, the notice is added after the generic explanation.
    EXPECT_EQ(SSHConnectionError::closedDuringSignIn({}, u"Authorized use only."_s).errorDescription(),
              u"The server ended the connection during sign-in without giving a reason. It may refuse this account, "
              u"or the time it allows for signing in ran out. Its sign-in notice read: \u201c\u2068Authorized use "
              u"only.\u2069\u201d"_s);
    // A banner is cut at a word within its bound, and a word too long for
    // that within the bound.
    const QString words =
        SSHConnectionError::closedDuringSignIn(QString(250, u'w') + u' ' + QString(400, u'x'), {}).text();
    // Cut after the 250 w's, since the following 400-character word would run past the bound; then
    // an ellipsis.
    EXPECT_EQ(words, QString(250, u'w') + u"\u2026"_s);
    const QString cut = SSHConnectionError::closedDuringSignIn(u"\u202E"_s + QString(500, u'x'), {}).text();
    // A single 500-character word has no space to cut at, so it is cut at the bound: the override
    // mark plus 398 x's, 399 characters, then an ellipsis.
    EXPECT_EQ(cut, u"\u202E"_s + QString(398, u'x') + u"\u2026"_s);
    EXPECT_TRUE(SSHConnectionError::closedDuringSignIn(cut, {}).errorDescription().contains(u"\\u202E"_s))
        << "a bidirectional mark is written out";
    EXPECT_EQ(SSHConnectionError::disconnectedByServer(u"Logins are closed"_s).errorDescription(),
              u"The server ended the connection: \u201c\u2068Logins are closed\u2069\u201d"_s);
    EXPECT_EQ(SSHConnectionError::disconnectedByServer(QString::fromUtf8(deceiving)).errorDescription(),
              u"The server ended the connection: \u201c\u2068^[[2J\\u202E"_s + QString(234, u'x')
                  + u"\u2026\u2069\u201d"_s);
    // Without a reason the sentence ends there, with no colon and no quotes.
    EXPECT_EQ(SSHConnectionError::disconnectedByServer({}).errorDescription(), u"The server ended the connection"_s);

    // A banner larger than libssh reads, before a close, is what the server
    // sent, named with its stage.
    HangingUpPeer oversized({Moment::Password, std::nullopt, {}, QByteArray(1024 * 1024, 'b')});
    Host oversizedHost = testHost(id++, u"Oversized"_s, u"127.0.0.1"_s, u"someone"_s, oversized.port());
    KeychainSecrets::save(u"pass word"_s, KeychainSecrets::account(oversizedHost.id, KeychainSecretKind::password),
                          false, false);
    const SSHConnectionError refused = failureOf(oversizedHost);
    // The library refused the message, and its own words follow the fixed sentence checked below.
    EXPECT_EQ(refused.kind(), Kind::ServerMessageRefused) << refused.errorDescription().toStdString();
    EXPECT_TRUE(refused.errorDescription().startsWith(u"The server sent something during sign-in that the SSH library "
                                                      u"refused, so the connection was closed. The library said: "_s))
        << refused.errorDescription().toStdString();

    ScopedLocalAccount account;
    if (!account.isValid() || !account.setRandomPassword())
        GTEST_SKIP() << account.errorString().toStdString();
    // Both servers allow a single attempt, one by the "password" method and one through PAM.
    SshdFixture oneTry({u"MaxAuthTries 1"_s});
    PamPasswordSshd pamOneTry({u"MaxAuthTries 1"_s});
    // The cast gives the braced list a single element type, the base class.
    for (SshdFixture *server : {&oneTry, static_cast<SshdFixture *>(&pamOneTry)}) {
        // Each server is started through its own type.
        const bool started = server == &oneTry ? oneTry.start() : pamOneTry.start();
        ASSERT_TRUE(started) << server->errorString().toStdString();
        const Host wrong = passwordHost(id++, u"One try"_s, *server, account.name(), account.password() + u"-wrong"_s);
        // After the one wrong password, the server disconnects with this reason.
        EXPECT_EQ(failureOf(wrong), SSHConnectionError::disconnectedByServer(u"Too many authentication failures"_s));
    }
}

// An account whose credentials are right but which PAM refuses (expired):
// OpenSSH sends PAM's message as a sign-in banner and closes, or, through
// keyboard-interactive, says it in a round without questions and refuses;
// either way that message is the reason shown.
TEST_F(SSHClientConnectorTest, AnAccountThatPAMRefusesIsToldInTheServersWords)
{
    ScopedLocalAccount account;
    // expire() marks the account expired while its credentials stay correct. The test is skipped
    // where that cannot be arranged.
    if (!account.isValid() || !account.setRandomPassword() || !account.expire())
        GTEST_SKIP() << account.errorString().toStdString();
    // PasswordAuthentication is on here, so the "password" method is used. The second server keeps
    // keyboard-interactive.
    PamPasswordSshd pam({u"PasswordAuthentication yes"_s});
    ASSERT_TRUE(pam.start()) << pam.errorString().toStdString();
    PamPasswordSshd pamKeyboardInteractive;
    ASSERT_TRUE(pamKeyboardInteractive.start()) << pamKeyboardInteractive.errorString().toStdString();
    const QString expired = u"Your account has expired; please contact your system administrator."_s;
    // Key sign-in to the expired account on the same PAM server.
    Host byKey = accountKeyHost(110, u"Expired key"_s, pam);
    byKey.username = account.name();
    const struct
    {
        Host host;
        SSHConnectionError expected;
    } cases[] = {
        {byKey, SSHConnectionError::closedDuringSignIn(expired, {})},
        {passwordHost(111, u"Expired password"_s, pam, account.name(), account.password()),
         SSHConnectionError::closedDuringSignIn(expired, {})},
        {passwordHost(112, u"Expired password through keyboard-interactive"_s, pamKeyboardInteractive, account.name(),
                      account.password()),
         SSHConnectionError::passwordRefused(expired)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host.name.toStdString());
        EXPECT_EQ(failureOf(c.host), c.expected);
    }
    // The trailing line ending is dropped from the quoted message.
    EXPECT_EQ(SSHConnectionError::passwordRefused(u"Account locked\r\n"_s).errorDescription(),
              u"The server refused the sign-in. It said: \u201c\u2068Account locked\u2069\u201d"_s);
    // An empty message gives the same error as a plain refusal.
    EXPECT_EQ(SSHConnectionError::passwordRefused({}), SSHConnectionError(Kind::PasswordRefused));
}

// A server with a notice (sshd's Banner) that hangs up during sign-in
// without a reason: PAM's account check refusing an account in silence
// after the password (the "password" method), or the time allowed for
// signing in running out while PAM delays a wrong password. Its notice is
// never shown as the reason.
TEST_F(SSHClientConnectorTest, ANoticeIsNeverTakenForTheReason)
{
    ScopedLocalAccount account;
    if (!account.isValid() || !account.setRandomPassword())
        GTEST_SKIP() << account.errorString().toStdString();
    QTemporaryFile noticeFile;
    ASSERT_TRUE(noticeFile.open());
    // Written over two lines with leading spaces. The expected notice below shows it joined into
    // one line with single spaces.
    ASSERT_TRUE(noticeFile.write("Authorized use only:\n  all activity is logged.\n") > 0 && noticeFile.flush());
    const QString banner = u"Banner "_s + noticeFile.fileName();
    // pam_deny in the account stack refuses the account after a correct password, without a
    // message.
    PamPasswordSshd silentlyRefused({banner, u"PasswordAuthentication yes"_s}, "account required pam_deny.so\n");
    // One second allowed for signing in, used up while PAM holds up the wrong password.
    PamPasswordSshd impatient({banner, u"LoginGraceTime 1"_s});
    const QString notice = u"Authorized use only: all activity is logged."_s;
    const struct
    {
        const char *name;
        PamPasswordSshd &server;
        QString password;
        // A machine slow enough to use up the second allowed before the
        // notice came would see none.
        bool mayMissTheNotice;
    } cases[] = {
        {"an account refused in silence", silentlyRefused, account.password(), false},
        {"out of time for signing in", impatient, account.password() + u"-wrong"_s, true},
    };
    uint id = 120;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.server.start()) << c.server.errorString().toStdString();
        const SSHConnectionError error =
            failureOf(passwordHost(id++, QString::fromLatin1(c.name), c.server, account.name(), c.password));
        // Both cases end as a close during sign-in, and the notice never fills the reason.
        EXPECT_EQ(error.kind(), Kind::ClosedDuringSignIn) << error.errorDescription().toStdString();
        EXPECT_EQ(error.text(), QString()) << "the notice is no reason";
        // The notice is compared unless the impatient case came back without one.
        if (!c.mayMissTheNotice || !error.notice().isEmpty())
            EXPECT_EQ(error.notice(), notice);
    }
}

TEST_F(SSHClientConnectorTest, JumpHostIsAskedFirstAndCarriesTheTarget)
{
    // Bastion on the second sshd, target on the suite's own.
    const Host jumpHost = accountKeyHost(30, u"Bastion"_s, *jump);
    Host host = accountKeyHost(31, u"Inner"_s, sshd());
    host.jumpHostID = jumpHost.id;
    {
        const auto clients = connect(host, jumpHost);
        ASSERT_NE(clients.jumpClient, nullptr);
        // The target sees the jump host's forwarded connection, not us.
        EXPECT_EQ(runRemote(clients.client->session(), "echo through-$(id -un)"), u"through-"_s + sshd().account().name());
    }
    const QList<SSHHostKeyPromptRequest> expected{
        {contextOf(jumpHost, SSHHostKeyPromptRole::JumpHost), jump->hostKeyFingerprint()},
        {contextOf(host, SSHHostKeyPromptRole::TargetHost), sshd().hostKeyFingerprint()},
    };
    // The jump host is asked about first, then the target, each with its own role.
    EXPECT_EQ(questions.asked(), expected);
    EXPECT_EQ(pinnedFingerprint(jumpHost.id), jump->hostKeyFingerprint());
    EXPECT_EQ(pinnedFingerprint(host.id), sshd().hostKeyFingerprint());

    // Both keys are pinned now, so no new prompt comes.
    connect(host, jumpHost);
    EXPECT_EQ(questions.asked().size(), 2);
}

TEST_F(SSHClientConnectorTest, JumpHostFailuresSayWhichHop)
{
    // Key sign-in with no key saved under id 40.
    Host jumpHost = testHost(40, u"Bastion"_s, u"127.0.0.1"_s, u"root"_s, jump->port());
    jumpHost.authMethod = AuthMethod::privateKey; // no key stored
    Host host = accountKeyHost(41, u"Inner"_s, sshd());
    host.jumpHostID = jumpHost.id;

    const SSHConnectionError jumpError = failureOf(host, jumpHost);
    EXPECT_EQ(jumpError, SSHConnectionError::jumpHostConnectionFailed(u"Bastion"_s, SSHConnectionError(Kind::MissingCredential)));
    // The description names the jump host and ends with the inner error's text, which names the
    // jump host's record as the one lacking a credential.
    EXPECT_TRUE(jumpError.errorDescription().startsWith(u"Couldn't connect to jump host “"_s));
    // The jump host's record is the one that lacks it.
    EXPECT_TRUE(jumpError.errorDescription().endsWith(
        u"No stored password or key was found for jump host “\u2068Bastion\u2069”."_s))
        << jumpError.errorDescription().toStdString();

    // Now the bastion works and the target lacks its key. The error names both the target and the
    // jump host it went through.
    const Host workingJump = accountKeyHost(42, u"Bastion"_s, *jump);
    Host keyless = testHost(43, u"Inner"_s, u"127.0.0.1"_s, u"root"_s, sshd().port());
    keyless.authMethod = AuthMethod::privateKey;
    keyless.jumpHostID = workingJump.id;
    EXPECT_EQ(failureOf(keyless, workingJump),
              SSHConnectionError::proxyTargetConnectionFailed(u"Inner"_s, u"Bastion"_s,
                                                              SSHConnectionError(Kind::MissingCredential)));
}

// The jump host's own reason for not reaching the target, as `ssh -J`
// prints it.
TEST_F(SSHClientConnectorTest, AJumpHostThatCannotReachTheTargetSaysWhy)
{
    // A jump host that refuses TCP forwarding.
    SshdFixture noForwarding({u"AllowTcpForwarding no"_s});
    ASSERT_TRUE(noForwarding.start()) << noForwarding.errorString().toStdString();
    const ReservedLoopbackPort closedPort;
    ASSERT_NE(closedPort.port(), 0);
    Host inner = accountKeyHost(45, u"Inner"_s, sshd());
    Host closed = accountKeyHost(46, u"Closed"_s, sshd());
    closed.port = closedPort.port();
    const struct
    {
        const char *name;
        Host jumpHost;
        Host target;
        SSHConnectionError expected;
    } cases[] = {
        {"forwarding not allowed", accountKeyHost(47, u"Strict"_s, noForwarding), inner,
         SSHConnectionError::forwardRefused(Kind::ForwardingProhibited, u"open failed"_s)},
        {"nothing listening at the target", accountKeyHost(48, u"Bastion"_s, *jump), closed,
         SSHConnectionError::forwardRefused(Kind::ForwardTargetUnreachable, u"Connection refused"_s)},
    };
    // Taken by copy, so setting jumpHostID changes only this case's target.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.target.jumpHostID = c.jumpHost.id;
        const SSHConnectionError error = failureOf(c.target, c.jumpHost);
        // The jump host's refusal is wrapped with both the target's and the jump host's names.
        EXPECT_EQ(error, SSHConnectionError::proxyTargetConnectionFailed(c.target.name, c.jumpHost.name, c.expected));
        // A refused forward is not a lost connection.
        EXPECT_FALSE(error.isConnectionLost());
    }
    EXPECT_EQ(SSHConnectionError::forwardRefused(Kind::ForwardingProhibited, u"open failed"_s).errorDescription(),
              u"The server refused to forward the connection: it does not allow forwarding there (administratively "
              u"prohibited: “\u2068open failed\u2069”)."_s);
    EXPECT_EQ(SSHConnectionError::forwardRefused(Kind::ForwardTargetUnreachable, u"Connection refused"_s)
                  .errorDescription(),
              u"The server could not connect to the destination: “\u2068Connection refused\u2069”."_s);
}

// A server gives a connection only so long to sign in (sshd's
// LoginGraceTime): one that hangs up while its host key waits for the
// person's answer ends the attempt at once, as what it is, and cancels the
// question, so that no one is asked about a connection that is gone. Also
// for the target behind a jump host, whose connection runs through the jump
// session.
TEST_F(SSHClientConnectorTest, AServerThatHangsUpWhileTheQuestionWaitsWithdrawsIt)
{
    const Host bastion = accountKeyHost(60, u"Bastion"_s, *jump);
    // The bastion's key is pinned in advance, so only the target's key is asked about.
    KeychainSecrets::save(jump->hostKeyFingerprint(), KeychainSecrets::account(bastion.id, KeychainSecretKind::hostKeyFingerprint),
                          false, false);
    Host direct = accountKeyHost(61, u"Direct"_s, sshd());
    Host behindJump = accountKeyHost(62, u"Inner"_s, sshd());
    behindJump.jumpHostID = bastion.id;
    const struct
    {
        const char *name;
        Host host;
        std::optional<Host> jumpHost;
        SSHConnectionError expected;
    } cases[] = {
        {"direct", direct, std::nullopt, SSHConnectionError(Kind::ClosedWhileAwaitingTrust)},
        {"behind a jump host", behindJump, bastion,
         SSHConnectionError::proxyTargetConnectionFailed(u"Inner"_s, u"Bastion"_s,
                                                         SSHConnectionError(Kind::ClosedWhileAwaitingTrust))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Started but never finished, so the prompt stays unanswered until the connector withdraws
        // it.
        auto question = std::make_shared<QPromise<HostKeyTrustDecision>>();
        std::promise<void> asked;
        // Tells the test the question was asked, then returns the pending future.
        const SSHHostKeyFirstContactHandler unanswered = [&](const SSHHostKeyPromptContext &, const QString &) {
            question->start();
            asked.set_value();
            return question->future();
        };
        const auto cancellation = std::make_shared<SSHCancellation>();
        auto attempt = std::async(std::launch::async,
                                  [&] { SSHClientConnector::connect(c.host, c.jumpHost, unanswered, cancellation); });
        // Every wait is bounded by the client's time-out, so a hang fails the test instead of
        // stalling it.
        const bool wasAsked = asked.get_future().wait_for(SSHClient::timeout) == std::future_status::ready;
        // Killing the suite sshd's sessions ends the target's connection, whether it is direct or
        // runs through the bastion. At least one session must have been killed.
        const bool hungUp = wasAsked && SshdSessions::killAll(sshd().port()) > 0;
        // The attempt must end by itself after the hang-up, before any cancellation.
        const bool ended = attempt.wait_for(SSHClient::timeout) == std::future_status::ready;
        // Else the attempt's end is waited for as it goes.
        if (!ended)
            cancellation->cancel();
        // The cancel comes before these assertions because a failing ASSERT returns at once, and
        // the std::async future's destructor would then block until the attempt ends.
        ASSERT_TRUE(wasAsked) << "no question came";
        ASSERT_TRUE(hungUp) << "no connection of the server's to end";
        ASSERT_TRUE(ended) << "the attempt still waited for the answer";
        try {
            // get() rethrows the attempt's SSHConnectionError.
            attempt.get();
            ADD_FAILURE() << "the connection succeeded";
        } catch (const SSHConnectionError &error) {
            EXPECT_EQ(error, c.expected) << error.errorDescription().toStdString();
            EXPECT_TRUE(error.isConnectionLost());
            EXPECT_TRUE(error.isPermanentFailure()) << "a new attempt would ask again, unattended";
        }
        // The connector must cancel the pending QPromise it was given.
        EXPECT_TRUE(question->isCanceled()) << "the question was not withdrawn";
        // Nothing is pinned for a key nobody answered.
        EXPECT_EQ(pinnedFingerprint(c.host.id), std::nullopt);
    }
    EXPECT_EQ(SSHConnectionError(Kind::ClosedWhileAwaitingTrust).errorDescription(),
              u"The server ended the connection while its host key waited for your answer: servers allow only a "
              u"short time to sign in. Connect again to be asked anew."_s);
}

TEST_F(SSHClientConnectorTest, MissingJumpHostFailsBeforeAnyNetworkActivity)
{
    Host host = accountKeyHost(50, u"Self"_s, sshd());
    // An unresolvable name: any attempt to reach the network would fail with a lookup error, so
    // each expected kind below shows the check came first.
    host.hostname = u"ottavel-no-such-host.invalid"_s;
    Host other = accountKeyHost(51, u"Other"_s, *jump);

    // A host that jumps through itself is told so, not that its jump host
    // is gone.
    host.jumpHostID = host.id;
    // Refused the same way whether or not the jump record is passed.
    EXPECT_EQ(failureOf(host, host), SSHConnectionError(Kind::JumpHostIsItself));
    EXPECT_EQ(failureOf(host), SSHConnectionError(Kind::JumpHostIsItself));
    EXPECT_TRUE(SSHConnectionError(Kind::JumpHostIsItself).errorDescription().contains(u"itself"_s));
    host.jumpHostID = other.id;
    // jumpHostID names other, but no jump record is passed.
    EXPECT_EQ(failureOf(host), SSHConnectionError(Kind::JumpHostMissing));
    host.jumpHostID = testHostId(99);
    // The jump record passed has a different id than the one the host names.
    EXPECT_EQ(failureOf(host, other), SSHConnectionError(Kind::JumpHostMissing));

    // A jump host that goes through one of its own is never dialled
    // directly, which would skip a hop: the chain is refused by name.
    Host chained = other;
    // The jump host now has a jump host of its own.
    chained.jumpHostID = testHostId(98);
    host.jumpHostID = other.id;
    const SSHConnectionError chain = failureOf(host, chained);
    // The error names both the target and its jump host.
    EXPECT_EQ(chain, SSHConnectionError::jumpHostChained(u"Self"_s, u"Other"_s));
    EXPECT_TRUE(chain.isPermanentFailure());
    EXPECT_EQ(chain.errorDescription(),
              u"\u201c\u2068Self\u2069\u201d goes through jump host \u201c\u2068Other\u2069\u201d, which goes "
              u"through a jump host of its own. Ottavel connects through one jump host only and never skips one, so "
              u"it did not connect. Edit \u201c\u2068Self\u2069\u201d and choose a jump host that connects "
              u"directly."_s);
    // None of these attempts reached a host key.
    EXPECT_TRUE(questions.asked().isEmpty());
}
