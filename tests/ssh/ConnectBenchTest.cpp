// Not a test: the connect benchmark that bench/connect_bench.sh runs. It is
// disabled, so ctest never runs it; it prints times and asserts none.
#include "ssh/SSHConnection.h"
#include "support/BenchComparison.h"
#include "support/BenchSshd.h"
#include "support/TerminalRecorder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int promptTimeoutMs = 30000;

// The bench account's shell is ready: its prompt ("user@host:~$ ", colour
// codes around the text but none after it) ends what it printed so far.
// Both clients are timed to the same moment.
bool endsWithPrompt(const QByteArray &printed)
{
    return printed.endsWith("$ ");
}

// Connect, until the shell's prompt is on the main thread. The time is
// taken as the output arrives: a plain event loop runs, where QTest's
// waits would sleep between turns.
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
    EXPECT_EQ(TerminalRecorder::errorOf(connected), std::nullopt);
    EXPECT_TRUE(elapsed.has_value()) << "no prompt in: " << printed.toStdString();
    TerminalRecorder::waitFor(connection.disconnect());
    return elapsed.value_or(0);
}

// OpenSSH's own client with a PTY and the account's login shell, as ours,
// asking for the same terminal type, until the same prompt arrives.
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
    return elapsed.value_or(0);
}

} // namespace

TEST(ConnectBench, DISABLED_ConnectToPrompt)
{
    BenchSshd bench;
    ASSERT_TRUE(bench.start()) << bench.errorString().toStdString();

    const int rounds = benchRounds(20);
    BenchComparison connect;
    testing::internal::CaptureStdout(); // the connection's own log lines
    for (int round = 0; round < rounds; ++round)
        connect.add(timeOttavel(bench.host, bench.questions), timeOpenSSH(bench));
    testing::internal::GetCapturedStdout();

    printBenchTitle("Connect to the login shell's prompt on loopback, signed in as a plain account (OpenSSH: "
                    "ssh -tt host)",
                    rounds);
    connect.print("connect to prompt", "ms");
}
