// Not a test: the connect benchmark that bench/connect_bench.sh runs. It is
// disabled, so ctest never runs it; it prints times and asserts none.
#include "platform/QtKeychainSecretStore.h"
#include "secrets/KeychainSecrets.h"
#include "ssh/SSHConnection.h"
#include "ssh/SSHCredentials.h"
#include "support/BenchComparison.h"
#include "support/BenchSshd.h"
#include "support/SSHConnectionErrorPrinting.h"
#include "support/TerminalRecorder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int promptTimeoutMs = 30000;

// The system's Secret Service, over D-Bus, as the shared secret store while
// it lives, as the app has it: our connection reads the key and the pinned
// host key from there.
class SecretServiceAsSharedStore
{
public:
    SecretServiceAsSharedStore()
        : m_previous(SecretStore::shared())
    {
        SecretStore::setShared(&m_store);
    }
    ~SecretServiceAsSharedStore() { SecretStore::setShared(m_previous); }
    SecretServiceAsSharedStore(const SecretServiceAsSharedStore &) = delete;
    SecretServiceAsSharedStore &operator=(const SecretServiceAsSharedStore &) = delete;

private:
    QtKeychainSecretStore m_store;
    SecretStore *m_previous;
};

// Milliseconds of the reads that a connection to `host` makes from the
// store before it signs in, made the same way: the private key with its
// passphrase (there is none), then the pinned host key. NaN, and a failure
// naming the read and the round, when either read failed.
double timeSecretReads(const Host &host, int round)
{
    const std::string inRound = " in round " + std::to_string(round + 1);
    QElapsedTimer timer;
    timer.start();
    try {
        SSHCredentials::authenticationMethod(host);
    } catch (const SSHConnectionError &error) {
        ADD_FAILURE() << "Ottavel's read of the key from the Secret Service failed" << inRound << ": "
                      << error.errorDescription().toStdString();
        return std::numeric_limits<double>::quiet_NaN();
    }
    const KeychainSecrets::ReadResult hostKey =
        KeychainSecrets::readResult(KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint));
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (!hostKey.isFound()) {
        ADD_FAILURE() << "Ottavel's read of the pinned host key from the Secret Service failed" << inRound
                      << " (status " << int(hostKey.status) << ')';
        return std::numeric_limits<double>::quiet_NaN();
    }
    return elapsed;
}

// The bench account's shell is ready: its prompt ("user@host:~$ ", colour
// codes around the text but none after it) ends what it printed so far.
// Both clients are timed to the same moment.
bool endsWithPrompt(const QByteArray &printed)
{
    return printed.endsWith("$ ");
}

// Connect, until the shell's prompt is on the main thread. The time is
// taken as the output arrives: a plain event loop runs, where QTest's
// waits would sleep between turns. NaN, and a failure saying why, when the
// connection failed or no prompt came.
double timeOttavel(const Host &host, HostKeyQuestions &questions)
{
    QEventLoop loop;
    QTimer::singleShot(promptTimeoutMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    QByteArray printed;
    std::optional<double> elapsed;
    SSHConnection connection(
        host, std::nullopt, std::nullopt,
        [&](const QByteArray &batch) {
            printed += batch;
            if (!elapsed && endsWithPrompt(printed)) {
                elapsed = timer.nsecsElapsed() / 1e6;
                loop.quit();
            }
        },
        [&](const std::optional<SSHConnectionError> &) { loop.quit(); }, questions.handler());
    const QFuture<void> connected = connection.connect(80, 24);
    loop.exec();
    const std::optional<SSHConnectionError> error = TerminalRecorder::errorOf(connected);
    EXPECT_EQ(error, std::nullopt) << "Ottavel: the connection failed";
    EXPECT_TRUE(elapsed.has_value()) << "no prompt in: " << printed.toStdString();
    TerminalRecorder::waitFor(connection.disconnect());
    return elapsed && !error ? *elapsed : std::numeric_limits<double>::quiet_NaN();
}

// OpenSSH's own client with a PTY and the account's login shell, as ours,
// asking for the same terminal type, until the same prompt arrives; NaN,
// and a failure saying why, when none came.
double timeOpenSSH(const BenchSshd &bench)
{
    QProcess ssh;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TERM"_s, u"xterm-256color"_s);
    ssh.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    ssh.start(u"ssh"_s, bench.openSshArguments({}));
    QByteArray printed;
    std::optional<double> elapsed;
    while (!elapsed && ssh.waitForReadyRead(promptTimeoutMs)) {
        printed += ssh.readAllStandardOutput();
        if (endsWithPrompt(printed))
            elapsed = timer.nsecsElapsed() / 1e6;
    }
    ssh.write("exit\n");
    if (!ssh.waitForFinished(promptTimeoutMs))
        ssh.kill();
    EXPECT_TRUE(elapsed.has_value()) << "no prompt in: " << printed.toStdString()
                                     << ssh.readAllStandardError().toStdString();
    return elapsed.value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace

TEST(ConnectBench, DISABLED_ConnectToPrompt)
{
    // Only inside the throw-away keyring that bench/connect_bench.sh starts,
    // never a person's own.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("OTTAVEL_TEST_SECRET_SERVICE"))
        << "run it through bench/connect_bench.sh, which starts a Secret Service of its own";
    BenchSshd bench;
    SecretServiceAsSharedStore secretService;
    ASSERT_TRUE(bench.start()) << bench.errorString().toStdString();
    ASSERT_TRUE(KeychainSecrets::read(KeychainSecrets::account(bench.host.id, KeychainSecretKind::privateKey)))
        << "the key could not be stored in the Secret Service";

    const int rounds = benchRounds(20);
    BenchComparison connect;
    BenchSamples secretReads;
    for (int round = 0; round < rounds; ++round) {
        connect.addInTurns(round, [&] { return timeOttavel(bench.host, bench.questions); },
                           [&] { return timeOpenSSH(bench); });
        if (const double read = timeSecretReads(bench.host, round); std::isfinite(read))
            secretReads.add(read);
        else
            secretReads.addFailed();
    }

    printBenchTitle("Connect to the login shell's prompt on loopback, signed in as a plain account with a key "
                    "(Ottavel reads it from the Secret Service over D-Bus, OpenSSH from its file: ssh -tt host)",
                    rounds);
    connect.print("connect to prompt", "ms");
    std::cout << "  Ottavel's reads from the Secret Service that each connect makes (the key, its passphrase, the "
                 "pinned host key), timed alone: "
              << secretReads.summary("ms") << '\n';
}
