// Not a test: the connect benchmark that bench/connect_bench.sh runs. It is
// disabled, so ctest never runs it; it prints times and asserts none.
#include "ssh/SSHConnection.h"
#include "support/BenchSshd.h"
#include "support/TerminalRecorder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Connect, until the shell's prompt is on the main thread. The echo of the
// empty Return that a shell silent for a second is sent (a bare line break)
// is not the prompt. The time is taken as the output arrives, not when a
// wait next looks.
double timeOttavel(const Host &host, HostKeyQuestions &questions)
{
    TerminalRecorder recorder;
    QElapsedTimer timer;
    timer.start();
    QByteArray printed;
    std::optional<double> elapsed;
    SSHConnection connection(
        host, std::nullopt, std::nullopt,
        [&](const QByteArray &batch) {
            printed += batch;
            if (!elapsed && !QByteArray(printed).replace('\r', "").replace('\n', "").isEmpty())
                elapsed = timer.nsecsElapsed() / 1e6;
        },
        recorder.closeHandler(), questions.handler());
    EXPECT_EQ(TerminalRecorder::errorOf(connection.connect(80, 24)), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return elapsed.has_value(); }, TerminalRecorder::timeoutMs));
    TerminalRecorder::waitFor(connection.disconnect());
    return elapsed.value_or(0);
}

// OpenSSH's own client: connect, PTY, run `true`, done.
double timeOpenSSH(const BenchSshd &bench)
{
    QProcess ssh;
    QElapsedTimer timer;
    timer.start();
    ssh.start(u"ssh"_s, bench.openSshArguments(u"true"_s));
    EXPECT_TRUE(ssh.waitForFinished(30000));
    EXPECT_EQ(ssh.exitCode(), 0);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

TEST(ConnectBench, DISABLED_ConnectToReadyShell)
{
    BenchSshd bench;
    ASSERT_TRUE(bench.start()) << bench.sshd.errorString().toStdString();

    const int rounds = qEnvironmentVariableIntValue("OTTAVEL_BENCH_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("OTTAVEL_BENCH_ROUNDS")
        : 20;
    QList<double> ottavel;
    QList<double> openssh;
    testing::internal::CaptureStdout(); // the connection's own log lines
    for (int round = 0; round < rounds; ++round) {
        ottavel.append(timeOttavel(bench.host, bench.questions));
        openssh.append(timeOpenSSH(bench));
    }
    testing::internal::GetCapturedStdout();

    const double ours = median(ottavel);
    const double reference = median(openssh);
    std::cout << "connect to ready shell, median of " << rounds << " rounds on loopback\n"
              << "  Ottavel (connect until the prompt arrives): " << ours << " ms\n"
              << "  OpenSSH ssh -tt host true:                  " << reference << " ms\n"
              << "  ratio Ottavel / OpenSSH: " << (reference > 0 ? ours / reference : 0) << "\n";
}
