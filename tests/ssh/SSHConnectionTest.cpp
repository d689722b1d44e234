#include "common/StringExtensions.h"
#include "stores/LastTmuxSession.h"
#include "ssh/SSHConnection.h"
#include "ssh/SSHConnectionWorker.h"
#include "ssh/SSHShellEnding.h"
#include "secrets/KeychainSecrets.h"
#include "support/CapturedLog.h"
#include "support/HangingUpPeer.h"
#include "support/HostFixtures.h"
#include "support/HostKeyQuestions.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshdFixture.h"
#include "support/SshdTestSuite.h"
#include "support/SshdHosts.h"
#include "support/TerminalRecorder.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <QCoreApplication>
#include <QPromise>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;
using Kind = SSHConnectionError::Kind;

namespace {

// A shell command whose output cannot be confused with its own echo.
QByteArray command(const char *text)
{
    return QByteArray(text) + '\r';
}

class SSHConnectionTest : public SshdTestSuite
{
protected:
    std::unique_ptr<SSHConnection> makeConnection(const Host &host, TerminalRecorder &recorder,
                                                  const std::optional<Host> &jumpHost = std::nullopt,
                                                  const std::optional<QString> &sessionOverride = std::nullopt)
    {
        return std::make_unique<SSHConnection>(host, jumpHost, sessionOverride, recorder.outputHandler(),
                                               recorder.closeHandler(), questions.handler());
    }

    // Connected and the shell answered a first command.
    std::unique_ptr<SSHConnection> connected(const Host &host, TerminalRecorder &recorder, int cols = 80, int rows = 24)
    {
        auto connection = makeConnection(host, recorder);
        const auto error = TerminalRecorder::errorOf(connection->connect(cols, rows));
        EXPECT_EQ(error, std::nullopt);
        connection->send(command("echo ready-$((20+1))"));
        EXPECT_TRUE(recorder.waitForOutput("ready-21"));
        return connection;
    }

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    HostKeyQuestions questions;
};

} // namespace

TEST_F(SSHConnectionTest, OpensThePtyAtTheUsableSize)
{
    const struct
    {
        int cols;
        int rows;
        const char *expected;
    } sizes[] = {{0, 0, "size=24x80."}, {2, 1, "size=24x80."}, {3, 2, "size=2x3."}, {120, 1, "size=24x120."}};
    const Host host = accountKeyHost(1, u"Target"_s, sshd());
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.expected);
        TerminalRecorder recorder;
        auto connection = makeConnection(host, recorder);
        ASSERT_EQ(TerminalRecorder::errorOf(connection->connect(size.cols, size.rows)), std::nullopt);
        connection->send(command("stty size | tr ' ' x | sed 's/^/size=/; s/$/./'"));
        EXPECT_TRUE(recorder.waitForOutput(size.expected)) << recorder.output().toStdString();
    }
}

TEST_F(SSHConnectionTest, EchoesInputAndFollowsResizes)
{
    TerminalRecorder recorder;
    const Host host = accountKeyHost(2, u"Target"_s, sshd());
    auto connection = makeConnection(host, recorder);
    const QFuture<void> connecting = connection->connect(100, 30);
    // Typed before the shell takes input: dropped, never run later.
    connection->send(command("echo early-$((1+1))"));
    ASSERT_EQ(TerminalRecorder::errorOf(connecting), std::nullopt);

    const QByteArray sizeCommand = command("stty size | tr ' ' x | sed 's/^/size=/; s/$/./'");
    connection->send(sizeCommand);
    EXPECT_TRUE(recorder.waitForOutput("size=30x100."));
    connection->resize(120, 40);
    connection->resize(0, 50); // ignored
    connection->send(sizeCommand);
    EXPECT_TRUE(recorder.waitForOutput("size=40x120."));
    connection->send(command("echo hello-$((6*7))"));
    EXPECT_TRUE(recorder.waitForOutput("hello-42"));
    EXPECT_FALSE(recorder.output().contains("early-2"));
}

TEST_F(SSHConnectionTest, CleanExitDeliversAllOutputBeforeTheCloseReport)
{
    TerminalRecorder recorder;
    auto connection = connected(accountKeyHost(3, u"Target"_s, sshd()), recorder);
    connection->send(command("seq 1 30000; exit"));
    ASSERT_TRUE(recorder.waitForClose());
    EXPECT_EQ(recorder.closeError(), std::nullopt);
    EXPECT_TRUE(recorder.outputAtClose().contains("\n29999\r\n30000\r\n"));
    EXPECT_TRUE(TerminalRecorder::waitFor(connection->disconnect()));
    EXPECT_EQ(recorder.closeCount(), 1);
}

TEST_F(SSHConnectionTest, LostConnectionIsReportedAfterTheOutputBeforeIt)
{
    TerminalRecorder recorder;
    auto connection = connected(accountKeyHost(4, u"Target"_s, sshd()), recorder);
    // Killing the server's session process drops the connection without a goodbye.
    connection->send(command("seq 1 20000; read x; kill -9 $PPID"));
    ASSERT_TRUE(recorder.waitForOutput("\n20000\r\n"));
    connection->send("\r");
    ASSERT_TRUE(recorder.waitForClose());
    ASSERT_TRUE(recorder.closeError().has_value());
    EXPECT_TRUE(recorder.closeError()->isConnectionLost()) << recorder.closeError()->errorDescription().toStdString();
    // Said as the server's doing, never as the app's own "not connected".
    EXPECT_TRUE(recorder.closeError()->kind() == Kind::ConnectionClosed
                || recorder.closeError()->kind() == Kind::ConnectionReset)
        << recorder.closeError()->errorDescription().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.output(), recorder.outputAtClose()) << "no output after the close report";
}

// How a running session ended reaches the close report, after everything
// the shell printed: a shell's failure status and a forced command's words
// (ended at once, before anything was typed), and a server's reason for
// hanging up. A server that closes the connection without a word lost it.
TEST_F(SSHConnectionTest, TheCloseReportSaysHowTheSessionEnded)
{
    SshdFixture closedAccount({u"ForceCommand echo 'This account is closed for maintenance.'; exit 1"_s});
    SshdFixture goodbye({u"ForceCommand echo 'Nothing to see here.'"_s});
    ASSERT_TRUE(closedAccount.start()) << closedAccount.errorString().toStdString();
    ASSERT_TRUE(goodbye.start()) << goodbye.errorString().toStdString();
    HangingUpPeer idle({HangingUpPeer::Moment::ShellRunning, "idle session closed by test server", "prompt$ "});
    HangingUpPeer silent({HangingUpPeer::Moment::ShellRunning, std::nullopt, "prompt$ "});
    const auto peerHost = [](uint id, const HangingUpPeer &peer) {
        Host host = testHost(id, u"Peer"_s, u"127.0.0.1"_s, u"someone"_s, peer.port());
        KeychainSecrets::save(u"pass word"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false,
                              false);
        return host;
    };
    const struct
    {
        const char *name;
        Host host;
        QByteArray printed;
        std::optional<SSHConnectionError> expected;
    } cases[] = {
        {"a forced command that fails", accountKeyHost(30, u"Closed"_s, closedAccount),
         "This account is closed for maintenance.", SSHConnectionError::shellEnded(1)},
        {"a forced command that ends at once", accountKeyHost(31, u"Goodbye"_s, goodbye), "Nothing to see here.",
         SSHConnectionError::shellEnded(0)},
        {"a server's idle time-out with a reason", peerHost(32, idle), "prompt$ ",
         SSHConnectionError::disconnectedByServer(u"idle session closed by test server"_s)},
        {"a server's close without a word", peerHost(33, silent), "prompt$ ",
         SSHConnectionError(Kind::ConnectionClosed)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TerminalRecorder recorder;
        auto connection = makeConnection(c.host, recorder);
        ASSERT_EQ(TerminalRecorder::errorOf(connection->connect(80, 24)), std::nullopt);
        ASSERT_TRUE(recorder.waitForClose());
        ASSERT_TRUE(recorder.closeError().has_value());
        EXPECT_EQ(recorder.closeError(), c.expected);
        EXPECT_TRUE(recorder.outputAtClose().contains(c.printed)) << recorder.outputAtClose().toStdString();
    }
    EXPECT_TRUE(SSHConnectionError(Kind::ConnectionClosed).isConnectionLost());
    EXPECT_FALSE(SSHConnectionError(Kind::ConnectionClosed).isPermanentFailure());
    EXPECT_EQ(SSHConnectionError::shellEnded(1).errorDescription(), u"The shell ended with status 1"_s);
    EXPECT_EQ(SSHConnectionError::shellEnded(0).errorDescription(), u"The shell ended"_s);
    EXPECT_EQ(SSHConnectionError::shellEnded(std::nullopt).errorDescription(), u"The shell ended"_s);
}

// A server's goodbye while the shell runs is the session's end, said with
// its reason, whenever it comes: before anything was typed and after, and
// also behind a close of the shell's channel that reaches the app first
// (servers that end their channels before the connection). A reason of any
// length is said, cut; a close or a reset without a word is said as the
// server's.
TEST_F(SSHConnectionTest, AServersGoodbyeEndsTheSessionWithItsReason)
{
    using namespace std::chrono_literals;
    using Moment = HangingUpPeer::Moment;
    const QByteArray reason = "idle session closed by test server";
    const QByteArray longReason(30000, 'r');
    const struct
    {
        const char *name;
        HangingUpPeer::Script script;
        std::optional<SSHConnectionError> expected;
    } cases[] = {
        {"after the output, behind the channel's close", {Moment::ShellRunning, reason, "prompt$ ", {}, {}, 300ms},
         SSHConnectionError::disconnectedByServer(QString::fromUtf8(reason))},
        {"after a line was typed", {Moment::LineTyped, reason, "prompt$ "},
         SSHConnectionError::disconnectedByServer(QString::fromUtf8(reason))},
        {"after a line was typed, behind the channel's close", {Moment::LineTyped, reason, "prompt$ ", {}, {}, 300ms},
         SSHConnectionError::disconnectedByServer(QString::fromUtf8(reason))},
        {"a reason of 30,000 characters", {Moment::ShellRunning, longReason, "prompt$ ", {}, {}, 300ms},
         SSHConnectionError::disconnectedByServer(QString::fromUtf8(longReason))},
        {"a reason of 200,000 characters", {Moment::LineTyped, QByteArray(200000, 'r'), "prompt$ ", {}, {}, 300ms},
         SSHConnectionError::disconnectedByServer(QString::fromUtf8(longReason))},
        {"a close without a word, behind the channel's close", {Moment::LineTyped, {}, "prompt$ ", {}, {}, 300ms},
         SSHConnectionError(Kind::ConnectionClosed)},
        {"a reset without a word", {Moment::LineTyped, {}, "prompt$ ", {}, {}, {}, 0, true},
         SSHConnectionError(Kind::ConnectionReset)},
    };
    uint id = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HangingUpPeer peer(c.script);
        Host host = testHost(++id, u"Peer"_s, u"127.0.0.1"_s, u"someone"_s, peer.port());
        KeychainSecrets::save(u"pass word"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false,
                              false);
        TerminalRecorder recorder;
        auto connection = makeConnection(host, recorder);
        ASSERT_EQ(TerminalRecorder::errorOf(connection->connect(80, 24)), std::nullopt);
        ASSERT_TRUE(recorder.waitForOutput("prompt$ "));
        if (c.script.moment == Moment::LineTyped)
            connection->send(command("ls"));
        ASSERT_TRUE(recorder.waitForClose());
        EXPECT_EQ(recorder.closeError(), c.expected);
        EXPECT_TRUE(recorder.outputAtClose().contains("prompt$ ")) << recorder.outputAtClose().toStdString();
    }
    const SSHConnectionError cut = SSHConnectionError::disconnectedByServer(QString::fromUtf8(longReason));
    EXPECT_TRUE(cut.errorDescription().startsWith(u"The server ended the connection: \u201C\u2068rrr"_s))
        << cut.errorDescription().toStdString();
    EXPECT_LT(cut.errorDescription().size(), 400);
}

// Channels the app did not ask for (a server's forwards) are refused at
// once, each of them, never left unanswered in libssh's queue.
TEST_F(SSHConnectionTest, ChannelsTheServerOpensUnaskedAreRefusedAtOnce)
{
    HangingUpPeer peer({HangingUpPeer::Moment::ShellRunning, "done", "prompt$ ", {}, {}, {}, 500});
    Host host = testHost(60, u"Peer"_s, u"127.0.0.1"_s, u"someone"_s, peer.port());
    KeychainSecrets::save(u"pass word"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false,
                          false);
    TerminalRecorder recorder;
    auto connection = makeConnection(host, recorder);
    ASSERT_EQ(TerminalRecorder::errorOf(connection->connect(80, 24)), std::nullopt);
    ASSERT_TRUE(recorder.waitForClose());
    EXPECT_TRUE(recorder.outputAtClose().contains("refused 500 of 500\r\n")) << recorder.outputAtClose().toStdString();
    EXPECT_EQ(recorder.closeError(), SSHConnectionError::disconnectedByServer(u"done"_s));
}

// A server's failure after the sign-in is named with its stage, never as
// the app's own "not connected": a DISCONNECT larger than libssh reads
// while the shell runs, and sshd closing the connection while the session
// opens because its chroot folder belongs to someone else.
TEST_F(SSHConnectionTest, AServersFailureAfterSignInNamesItsStage)
{
    HangingUpPeer oversized({HangingUpPeer::Moment::ShellRunning, QByteArray(1024 * 1024, 'd'), "prompt$ "});
    Host oversizedHost = testHost(40, u"Oversized"_s, u"127.0.0.1"_s, u"someone"_s, oversized.port());
    KeychainSecrets::save(u"pass word"_s, KeychainSecrets::account(oversizedHost.id, KeychainSecretKind::password),
                          false, false);
    TerminalRecorder recorder;
    auto running = makeConnection(oversizedHost, recorder);
    ASSERT_EQ(TerminalRecorder::errorOf(running->connect(80, 24)), std::nullopt);
    ASSERT_TRUE(recorder.waitForClose());
    ASSERT_TRUE(recorder.closeError().has_value());
    EXPECT_EQ(recorder.closeError()->kind(), Kind::ServerMessageRefused)
        << recorder.closeError()->errorDescription().toStdString();
    EXPECT_TRUE(recorder.closeError()->errorDescription().startsWith(
        u"The server sent something while the session ran that the SSH library refused, so the connection was "
        u"closed."_s));
    EXPECT_TRUE(recorder.outputAtClose().contains("prompt$ "));

    QTemporaryDir chroot;
    ASSERT_TRUE(chroot.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(chroot.path()).constData(), sshd().account().uid(), gid_t(-1)), 0);
    SshdFixture misconfigured({u"ChrootDirectory "_s + chroot.path()});
    ASSERT_TRUE(misconfigured.start()) << misconfigured.errorString().toStdString();
    TerminalRecorder refused;
    auto opening = makeConnection(accountKeyHost(41, u"Chroot"_s, misconfigured), refused);
    const std::optional<SSHConnectionError> error = TerminalRecorder::errorOf(opening->connect(80, 24));
    EXPECT_EQ(error, SSHConnectionError::closedWhileOpeningSession({}));
    EXPECT_TRUE(error && error->isPermanentFailure());
    EXPECT_EQ(SSHConnectionError::closedWhileOpeningSession({}).errorDescription(),
              u"The server signed you in, then closed the connection while opening the session. This is a problem "
              u"with the server's set-up (its log says what, a chroot folder it may not use, say)."_s);
}

// Only a shell that fails, or that ends by itself right after it started,
// keeps its last words on screen; an exit after use closes the session.
TEST(SSHShellEnding, ShowsFailuresAndEndsRightAfterTheStart)
{
    using namespace std::chrono_literals;
    const auto soon = SSHShellEnding::soonAfterStart - 1ms;
    const auto later = SSHShellEnding::soonAfterStart;
    const struct
    {
        const char *name;
        SSHShellEnding ending;
        std::optional<SSHConnectionError> shown;
    } cases[] = {
        {"exit 0 after use", {0, later, true}, std::nullopt},
        {"exit 0 typed at once", {0, soon, true}, std::nullopt},
        {"exit 0 long after the start, untouched", {0, later, false}, std::nullopt},
        {"killed after use (no status)", {std::nullopt, later, true}, std::nullopt},
        {"a failure status after use", {1, later, true}, SSHConnectionError::shellEnded(1)},
        {"a failure status at once", {255, soon, false}, SSHConnectionError::shellEnded(255)},
        {"a forced command's goodbye", {0, soon, false}, SSHConnectionError::shellEnded(0)},
        {"killed at once (no status)", {std::nullopt, soon, false}, SSHConnectionError::shellEnded(std::nullopt)},
        {"tmux detached at once", {0, soon, false, true}, std::nullopt},
        {"tmux attach failed at once", {1, soon, false, true}, SSHConnectionError::shellEnded(1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ending.shownError(), c.shown);
    }
}

TEST_F(SSHConnectionTest, DisconnectClosesOnceAndDropsLaterInput)
{
    TerminalRecorder recorder;
    auto connection = connected(accountKeyHost(5, u"Target"_s, sshd()), recorder);
    EXPECT_TRUE(TerminalRecorder::waitFor(connection->disconnect()));
    ASSERT_TRUE(recorder.waitForClose());
    EXPECT_EQ(recorder.closeError(), std::nullopt);
    connection->send(command("echo after"));
    connection->resize(90, 30);
    EXPECT_TRUE(TerminalRecorder::waitFor(connection->disconnect()));
    EXPECT_EQ(recorder.closeCount(), 1);
}

TEST_F(SSHConnectionTest, LargeInputArrivesWholeAndNeverHoldsUpADisconnect)
{
    TerminalRecorder recorder;
    auto connection = connected(accountKeyHost(16, u"Target"_s, sshd()), recorder);
    // More than the server's window for the shell's input: the rest goes out
    // as the program reads.
    const QByteArray input(4 << 20, 'x');
    // The input goes out only once the terminal is raw: a line-editing
    // terminal keeps at most one line of 4096 bytes and drops the rest.
    connection->send(command("stty raw -echo; echo raw-$((1+1)); head -c 4194304 | wc -c | sed 's/^/count=/'; stty sane"));
    ASSERT_TRUE(recorder.waitForOutput("raw-2"));
    connection->send(input);
    EXPECT_TRUE(recorder.waitForOutput("count=4194304"));

    // A program that reads nothing: once the window is used up, further
    // input has to wait, and a disconnect does not wait for it.
    connection->send(command("stty raw -echo; echo sleeping-$((2*3)); sleep 600"));
    ASSERT_TRUE(recorder.waitForOutput("sleeping-6"));
    connection->send(input);
    connection->send(command("echo typed-later"));
    EXPECT_TRUE(TerminalRecorder::waitFor(connection->disconnect()));
    EXPECT_TRUE(recorder.waitForClose());
    EXPECT_EQ(recorder.closeError(), std::nullopt);
}

TEST_F(SSHConnectionTest, InputAndStopsGetThroughEndlessOutput)
{
    TerminalRecorder recorder;
    auto connection = connected(accountKeyHost(17, u"Target"_s, sshd()), recorder);
    // Output that never pauses: a Ctrl-C, and then a stop, still get through.
    connection->send(command("yes endless"));
    ASSERT_TRUE(recorder.waitForOutput("endless\r\nendless\r\nendless"));
    connection->send("\x03");
    connection->send(command("echo stopped-$((3*4))"));
    EXPECT_TRUE(recorder.waitForOutput("stopped-12"));

    connection->send(command("yes endless"));
    recorder.clearOutput();
    ASSERT_TRUE(recorder.waitForOutput("endless\r\nendless\r\nendless"));
    EXPECT_TRUE(TerminalRecorder::waitFor(connection->disconnect()));
    EXPECT_TRUE(recorder.waitForClose());
}

TEST_F(SSHConnectionTest, DisconnectWhileAskingAboutTheHostKeyEndsTheAttempt)
{
    const Host host = accountKeyHost(6, u"Target"_s, sshd());
    QPromise<HostKeyTrustDecision> neverAnswered;
    neverAnswered.start();
    TerminalRecorder recorder;
    auto connection = std::make_unique<SSHConnection>(
        host, std::nullopt, std::nullopt, recorder.outputHandler(), recorder.closeHandler(),
        [&neverAnswered](const SSHHostKeyPromptContext &, const QString &) { return neverAnswered.future(); });
    const QFuture<void> connecting = connection->connect(80, 24);
    const QFuture<void> disconnecting = connection->disconnect();
    EXPECT_EQ(TerminalRecorder::errorOf(connecting), SSHConnectionError(Kind::NotConnected));
    EXPECT_TRUE(TerminalRecorder::waitFor(disconnecting));
    EXPECT_FALSE(recorder.isClosed()) << "a connect that failed is not reported as a close";
    EXPECT_EQ(pinnedFingerprint(host.id), std::nullopt);

    // Destroying a connection that waits for the person returns as promptly.
    auto abandoned = std::make_unique<SSHConnection>(
        host, std::nullopt, std::nullopt, recorder.outputHandler(), recorder.closeHandler(),
        [&neverAnswered](const SSHHostKeyPromptContext &, const QString &) { return neverAnswered.future(); });
    abandoned->connect(80, 24);
    abandoned.reset();
    neverAnswered.finish();
}

// In the SSH log, which stays off standard output.
TEST_F(SSHConnectionTest, LogsItsProgressInTheSshLog)
{
    const Host host = accountKeyHost(7, u"Logged"_s, sshd());
    const QString description = u"Logged (%1@127.0.0.1:%2)"_s.arg(sshd().account().name()).arg(sshd().port());
    TerminalRecorder recorder;
    CapturedLog captured("ottavel.ssh");
    testing::internal::CaptureStdout();
    {
        auto connection = connected(host, recorder);
        EXPECT_EQ(connection->connectionDescription(), description);
        connection->send(command("exit"));
        EXPECT_TRUE(recorder.waitForClose());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const QString log = captured.text();
    const QStringList expected{
        u"Ottavel SSH: connecting to "_s + description,
        u"Ottavel SSH: transport authenticated for "_s + description + u"; opening PTY 80x24"_s,
        u"Ottavel SSH: PTY writer ready for "_s + description,
        u"Ottavel SSH: first remote output for "_s + description + u" ("_s,
        u"Ottavel SSH: PTY closed cleanly for "_s + description,
    };
    qsizetype from = 0;
    for (const QString &line : expected) {
        const qsizetype at = log.indexOf(line, from);
        EXPECT_GE(at, 0) << "missing in order: " << line.toStdString() << "\n" << log.toStdString();
        from = std::max(from, at);
    }
}

TEST_F(SSHConnectionTest, DescribesJumpHostsInTheLog)
{
    Host host = testHost(8, u"Inner"_s, u" [::1]:22 "_s, u"deploy"_s, 2222);
    const Host jumpHost = testHost(9, u"Bastion"_s, u"jump.example"_s, u"ops"_s, 22);
    host.jumpHostID = jumpHost.id;
    TerminalRecorder recorder;
    EXPECT_EQ(makeConnection(host, recorder, jumpHost)->connectionDescription(),
              u"Inner (deploy@::1:2222) via Bastion (ops@jump.example:22)"_s);
    EXPECT_EQ(makeConnection(host, recorder)->connectionDescription(),
              u"Inner (deploy@::1:2222) via missing jump host"_s);
}

TEST_F(SSHConnectionTest, WorksThroughAJumpHost)
{
    SshdFixture jump;
    ASSERT_TRUE(jump.start()) << jump.errorString().toStdString();
    const Host jumpHost = accountKeyHost(10, u"Bastion"_s, jump);
    Host host = accountKeyHost(11, u"Inner"_s, sshd());
    host.jumpHostID = jumpHost.id;
    TerminalRecorder recorder;
    auto connection = makeConnection(host, recorder, jumpHost);
    ASSERT_EQ(TerminalRecorder::errorOf(connection->connect(80, 24)), std::nullopt);
    ASSERT_EQ(questions.asked().size(), 2);
    EXPECT_EQ(questions.asked()[0].context.role, SSHHostKeyPromptRole::JumpHost);
    // Enough output to fill the bridge's buffers several times over.
    connection->send(command("seq 1 200000 | tail -n 1 | sed 's/^/last=/'; seq 1 100000 >/dev/stdout; echo done-$((5*5))"));
    EXPECT_TRUE(recorder.waitForOutput("done-25"));
    EXPECT_TRUE(recorder.output().contains("last=200000"));
    EXPECT_TRUE(recorder.output().contains("\r\n99999\r\n100000\r\n"));
    EXPECT_TRUE(TerminalRecorder::waitFor(connection->disconnect()));
    EXPECT_TRUE(recorder.waitForClose());
}

TEST_F(SSHConnectionTest, ConnectFailuresAreThrownNotReportedAsClose)
{
    Host keyless = testHost(12, u"Keyless"_s, u"127.0.0.1"_s, u"root"_s, sshd().port());
    keyless.authMethod = AuthMethod::privateKey;
    TerminalRecorder recorder;
    auto connection = makeConnection(keyless, recorder);
    EXPECT_EQ(TerminalRecorder::errorOf(connection->connect(80, 24)), SSHConnectionError(Kind::MissingCredential));
    EXPECT_FALSE(recorder.isClosed());
}

TEST_F(SSHConnectionTest, LogLinesEscapeLineBreaksAndControlCharacters)
{
    Host host = testHost(16, u"Evil\nOttavel SSH: forged\x1b[2J"_s, u"127.0.0.1"_s, u"root"_s, sshd().port());
    host.authMethod = AuthMethod::privateKey;
    TerminalRecorder recorder;
    CapturedLog captured("ottavel.ssh");
    TerminalRecorder::errorOf(makeConnection(host, recorder)->connect(80, 24));
    const QString log = captured.text();
    EXPECT_TRUE(log.contains(u"Ottavel SSH: connecting to Evil\\nOttavel SSH: forged\\x1B[2J (root@"_s))
        << log.toStdString();
    for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_FALSE(line.startsWith(u"Ottavel SSH: forged"_s)) << log.toStdString();
}

// A server that signs in but opens no session fails the connect with its
// own reason.
TEST_F(SSHConnectionTest, ASessionTheServerRefusesFailsTheConnectWithItsReason)
{
    SshdFixture noSessions({u"MaxSessions 0"_s});
    ASSERT_TRUE(noSessions.start()) << noSessions.errorString().toStdString();
    TerminalRecorder recorder;
    const Host host = accountKeyHost(13, u"No sessions"_s, noSessions);
    CapturedLog captured("ottavel.ssh");
    auto connection = makeConnection(host, recorder);
    const auto error = TerminalRecorder::errorOf(connection->connect(80, 24));
    const QString log = captured.text();
    EXPECT_EQ(error, SSHConnectionError::forwardRefused(Kind::SessionRefused, u"open failed"_s, u"connect failed"_s));
    EXPECT_TRUE(log.contains(u"Ottavel SSH: PTY writer never became ready for No sessions (%1@"_s.arg(
        noSessions.account().name())))
        << log.toStdString();
    EXPECT_FALSE(recorder.isClosed());
}

// As `ssh` does, a shell the server gives no terminal runs without one: what
// is typed shows and goes a line at a time, and output lines start at the
// left.
TEST_F(SSHConnectionTest, RunsTheShellWithoutATerminalWhereTheServerRefusesOne)
{
    SshdFixture noTty({u"PermitTTY no"_s});
    ASSERT_TRUE(noTty.start()) << noTty.errorString().toStdString();
    TerminalRecorder recorder;
    CapturedLog captured("ottavel.ssh");
    auto connection = makeConnection(accountKeyHost(15, u"No TTY"_s, noTty), recorder);
    ASSERT_EQ(TerminalRecorder::errorOf(connection->connect(80, 24)), std::nullopt);
    EXPECT_FALSE(connection->hasTerminal());
    EXPECT_TRUE(captured.text().contains(u"Ottavel SSH: server refused a PTY for No TTY (%1@"_s.arg(
        noTty.account().name())));
    connection->send("test -t 0 || echo no-ter");
    connection->send("minal\x7fL-$((6*7)); printf 'a\\nb\\n'\r");
    EXPECT_TRUE(recorder.waitForOutput("no-terminaL-42\r\na\r\nb\r\n")) << recorder.output().toStdString();
    EXPECT_TRUE(recorder.output().contains("test -t 0 || echo no-terminal\b \bL-$((6*7)); printf 'a\\nb\\n'\r\n"));
    // Ctrl-D on an empty line ends the shell's input, and with it the shell.
    connection->send("\x04");
    ASSERT_TRUE(recorder.waitForClose());
    EXPECT_EQ(recorder.closeError(), std::nullopt);
}

TEST_F(SSHConnectionTest, SilentShellGetsOneEmptyReturnAfterASecond)
{
    // A server whose "shell" prints nothing until a line arrives.
    SshdFixture silent({u"ForceCommand /bin/sh -c 'read line; echo got-return-$((3*3))'"_s});
    ASSERT_TRUE(silent.start()) << silent.errorString().toStdString();
    TerminalRecorder recorder;
    CapturedLog captured("ottavel.ssh");
    auto connection = makeConnection(accountKeyHost(14, u"Silent"_s, silent), recorder);
    ASSERT_EQ(TerminalRecorder::errorOf(connection->connect(80, 24)), std::nullopt);
    EXPECT_TRUE(recorder.waitForOutput("got-return-9"));
    EXPECT_TRUE(recorder.waitForClose());
    const QString log = captured.text();
    EXPECT_EQ(log.count(u"; sending an empty Return"_s), 1) << log.toStdString() << recorder.output().toStdString();
    EXPECT_TRUE(log.contains(u"Ottavel SSH: no output after PTY open for Silent (%1@"_s.arg(silent.account().name())));
}

// A server that accepts LANG gets a UTF-8 one; tmux draws UTF-8 even where
// the account sets no locale at all (the suite's sshd accepts no LANG).
TEST_F(SSHConnectionTest, TheShellAndTmuxSpeakUtf8)
{
    SshdFixture acceptsLang({u"AcceptEnv LANG"_s});
    ASSERT_TRUE(acceptsLang.start()) << acceptsLang.errorString().toStdString();
    TerminalRecorder shell;
    auto connection = connected(accountKeyHost(20, u"Locale"_s, acceptsLang), shell);
    connection->send(command("locale | grep LC_CTYPE | sed 's/^/ctype-/'"));
    EXPECT_TRUE(shell.waitForOutput("ctype-LC_CTYPE=\"")) << shell.output().toStdString();
    const QByteArray ctype = shell.output().mid(shell.output().indexOf("ctype-LC_CTYPE=")).split('\r').first().toLower();
    EXPECT_TRUE(ctype.contains("utf-8") || ctype.contains("utf8")) << ctype.toStdString();

    Host host = accountKeyHost(21, u"Tmux UTF-8"_s, sshd());
    host.attachTmux = true;
    host.tmuxSessionName = u"utf8"_s;
    TerminalRecorder tmux;
    auto attached = makeConnection(host, tmux);
    ASSERT_EQ(TerminalRecorder::errorOf(attached->connect(80, 24)), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sshd().tmux({u"list-clients"_s}).value_or(QString()).contains(u"utf8"_s); },
                                TerminalRecorder::timeoutMs));
    attached->send(command("env -u LANG -u LC_ALL -u LC_CTYPE printf 'accent-\\303\\251-end\\n'"));
    EXPECT_TRUE(tmux.waitForOutput("accent-\xc3\xa9-end")) << tmux.output().toStdString();
    sshd().tmux({u"kill-session"_s, u"-t"_s, u"utf8"_s});
}

// A session's name reaches the attach command only when it holds no
// control character (tcsh ends a command at a line break even within
// quotes), no backslash (tmux writes a name's controls out with one, and
// new-session writes the name out again: another session) and no U+FFFD
// (bytes of the listing that were not UTF-8); the command for any other
// name holds no control character either. A bidirectional mark is only a
// character to a shell: a name holding one is passed as it is.
TEST(SSHConnectionWorkerText, NeverPassesANameWithAControlCharacter)
{
    QList<char32_t> controls{u'\\', 0xFFFD};
    for (char32_t c = 0; c < 0xA0; c = c == 0x1F ? 0x7F : c + 1)
        controls.append(c);
    const QList<char32_t> bidiMarks{0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D,
                                    0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    for (const char32_t c : controls + bidiMarks) {
        SCOPED_TRACE(uint(c));
        const QString name = u"aakill"_s + QString::fromUcs4(&c, 1) + u"touch ~/pwned #"_s;
        const QString command = QString::fromUtf8(SSHConnectionWorker::tmuxAttachCommand(name));
        EXPECT_TRUE(std::ranges::none_of(command, isControlCharacter));
        const bool isControl = controls.contains(c);
        EXPECT_EQ(command.contains(name), !isControl);
        EXPECT_EQ(command.contains(u"was not attached"_s), isControl);
    }
}

TEST_F(SSHConnectionTest, AttachesTmuxToTheSanitisedSessionAndRemembersIt)
{
    Host host = accountKeyHost(15, u"Tmux"_s, sshd());
    host.attachTmux = true;
    host.tmuxSessionName = u"my session:1"_s;
    const auto clients = [&] { return sshd().tmux({u"list-clients"_s, u"-F"_s, u"#{session_name}"_s}).value_or(QString()); };

    TerminalRecorder first;
    auto firstConnection = makeConnection(host, first);
    ASSERT_EQ(TerminalRecorder::errorOf(firstConnection->connect(80, 24)), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clients().split(u'\n', Qt::SkipEmptyParts) == QStringList{u"mysession1"_s}; },
                                TerminalRecorder::timeoutMs))
        << clients().toStdString();
    EXPECT_EQ(lastTmuxSession(host.id), u"mysession1"_s);

    // The next terminal attaches to the remembered session instead of making one.
    host.tmuxSessionName = u"other"_s;
    TerminalRecorder second;
    auto secondConnection = makeConnection(host, second);
    ASSERT_EQ(TerminalRecorder::errorOf(secondConnection->connect(80, 24)), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clients().count(u"mysession1"_s) == 2; }, TerminalRecorder::timeoutMs))
        << clients().toStdString();

    // An empty override still attaches, to "main".
    TerminalRecorder third;
    auto thirdConnection = makeConnection(host, third, std::nullopt, QString());
    ASSERT_EQ(TerminalRecorder::errorOf(thirdConnection->connect(80, 24)), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clients().contains(u"main"_s); }, TerminalRecorder::timeoutMs))
        << clients().toStdString();
    EXPECT_EQ(lastTmuxSession(host.id), u"main"_s);
    sshd().tmux({u"kill-server"_s});
}

// Of two terminals attaching a session that does not run yet, the one
// whose attach made it has a new shell, the other one not, nor one that
// attaches later; a name that is never attached leaves a new login shell.
// What says so never shows.
TEST_F(SSHConnectionTest, OnlyTheTerminalThatMadeItsTmuxSessionHasANewShell)
{
    Host host = accountKeyHost(22, u"Tmux race"_s, sshd());
    host.attachTmux = true;
    host.tmuxSessionName = u"race"_s;
    TerminalRecorder first;
    TerminalRecorder second;
    auto firstConnection = makeConnection(host, first);
    auto secondConnection = makeConnection(host, second);
    const QFuture<void> firstConnecting = firstConnection->connect(80, 24);
    const QFuture<void> secondConnecting = secondConnection->connect(80, 24);
    ASSERT_EQ(TerminalRecorder::errorOf(firstConnecting), std::nullopt);
    ASSERT_EQ(TerminalRecorder::errorOf(secondConnecting), std::nullopt);
    EXPECT_NE(firstConnection->startedNewShell(), secondConnection->startedNewShell());

    TerminalRecorder later;
    auto laterConnection = makeConnection(host, later);
    ASSERT_EQ(TerminalRecorder::errorOf(laterConnection->connect(80, 24)), std::nullopt);
    EXPECT_FALSE(laterConnection->startedNewShell());
    laterConnection->send(command("echo attached-$((6*7))"));
    EXPECT_TRUE(later.waitForOutput("attached-42"));

    TerminalRecorder refused;
    auto refusedConnection = makeConnection(host, refused, std::nullopt, u"bad\x01name"_s);
    ASSERT_EQ(TerminalRecorder::errorOf(refusedConnection->connect(80, 24)), std::nullopt);
    EXPECT_TRUE(refusedConnection->startedNewShell());
    EXPECT_TRUE(refused.waitForOutput("was not attached"));
    for (const TerminalRecorder *recorder : {&first, &second, &later, &refused})
        EXPECT_FALSE(recorder->output().contains("6473")) << recorder->output().toStdString();
    sshd().tmux({u"kill-server"_s});
}
