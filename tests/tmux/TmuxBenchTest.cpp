// Not a test: the tmux benchmark that bench/tmux_bench.sh runs. Disabled,
// so ctest never runs it; it prints times and ratios against OpenSSH's
// `ssh host tmux ...` on a kept ControlMaster connection to the same sshd,
// measured in the same rounds, and asserts nothing about them.
#include "secrets/KeychainSecrets.h"
#include "tmux/TmuxManager.h"
#include "support/BenchComparison.h"
#include "support/BenchSshd.h"
#include "support/FutureOutcome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

double millisecondsOf(const std::function<void()> &operation)
{
    QElapsedTimer timer;
    timer.start();
    operation();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds until the tmux manager's call `what` ended; NaN, and a
// failure naming it, when it failed.
template <typename Call>
double timedCall(const char *what, Call call)
{
    bool succeeded = false;
    const double elapsed = millisecondsOf([&] { succeeded = awaitFuture(call()).succeeded(); });
    if (succeeded)
        return elapsed;
    ADD_FAILURE() << "the tmux manager's " << what << " failed";
    return std::numeric_limits<double>::quiet_NaN();
}

// tmux keeps its socket in the fixture's folder (TMUX_TMPDIR), which only
// root may write in: the account gets its own tmux folder there, as tmux
// would make it.
bool prepareTmuxFolder(const BenchSshd &peer, const QString &account)
{
    const passwd *entry = ::getpwnam(account.toLocal8Bit().constData());
    if (!entry)
        return false;
    const QString fixtureFolder = QFileInfo(QFileInfo(peer.sshd.tmuxSocket()).path()).path();
    const QByteArray folder = QDir(fixtureFolder).filePath(u"tmux-%1"_s.arg(entry->pw_uid)).toLocal8Bit();
    ::mkdir(folder.constData(), 0700);
    return ::chown(folder.constData(), entry->pw_uid, entry->pw_gid) == 0;
}

// OpenSSH on one connection kept open by a master: each command is a new
// `ssh` client that runs through it. The master is a child of this process,
// so that it has ended, and taken its socket away, before its folder goes.
class ControlMaster
{
public:
    ControlMaster(const BenchSshd &peer, const QString &account)
        : m_options(peer.openSSHOptions(u"-p"_s)
                    + QStringList{u"-o"_s, u"ControlPath="_s + m_dir.filePath(u"master"_s), u"-l"_s, account})
    {
        m_master.start(u"ssh"_s, m_options + QStringList{u"-o"_s, u"ControlMaster=yes"_s, u"-N"_s, u"127.0.0.1"_s});
        // ssh puts the socket in place once it has signed in.
        m_isUp = QTest::qWaitFor([&] {
            return QFileInfo::exists(m_dir.filePath(u"master"_s)) || m_master.state() == QProcess::NotRunning;
        }, 30000) && m_master.state() == QProcess::Running;
    }
    ~ControlMaster()
    {
        run({u"-O"_s, u"exit"_s, u"127.0.0.1"_s});
        if (!m_master.waitForFinished(30000))
            m_master.kill();
        m_master.waitForFinished();
    }

    bool isUp() const { return m_isUp; }
    bool command(const QString &command) const { return run({u"127.0.0.1"_s, command}); }
    // Milliseconds for `command`; NaN, and a failure naming it, when it
    // failed.
    double timedCommand(const QString &command) const
    {
        bool succeeded = false;
        const double elapsed = millisecondsOf([&] { succeeded = this->command(command); });
        if (succeeded)
            return elapsed;
        ADD_FAILURE() << "ssh on the ControlMaster failed to run: " << command.toStdString();
        return std::numeric_limits<double>::quiet_NaN();
    }

private:
    bool run(const QStringList &arguments) const
    {
        QProcess ssh;
        ssh.start(u"ssh"_s, m_options + arguments);
        return ssh.waitForFinished(30000) && ssh.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QStringList m_options;
    QProcess m_master;
    bool m_isUp = false;
};

void benchAccount(BenchSshd &peer, const QString &label, const QString &account, uint hostNumber)
{
    ASSERT_TRUE(prepareTmuxFolder(peer, account)) << account.toStdString();
    Host host = peer.host;
    host.id = QUuid(u"00000000-0000-0000-0000-%1"_s.arg(hostNumber, 12, 10, QChar(u'0')));
    host.username = account;
    KeychainSecrets::save(peer.sshd.clientPrivateKey(),
                          KeychainSecrets::account(host.id, KeychainSecretKind::privateKey), false, false);
    KeychainSecrets::saveHostKeyFingerprint(peer.sshd.hostKeyFingerprint(), host.id);
    TmuxManager tmux(host, std::nullopt, peer.questions.handler());
    const double first = millisecondsOf([&] { EXPECT_TRUE(awaitFuture(tmux.listSessions()).succeeded()); });
    ControlMaster master(peer, account);
    ASSERT_TRUE(master.isUp());
    // A session that stays, so that every listing lists something.
    ASSERT_TRUE(master.command(u"tmux new-session -d -s kept"_s));

    const int rounds = benchRounds(15);
    BenchComparison list;
    BenchComparison create;
    BenchComparison kill;
    for (int round = 0; round < rounds; ++round) {
        const QString ours = u"ours%1"_s.arg(round);
        const QString theirs = u"theirs%1"_s.arg(round);
        list.addInTurns(
            round, [&] { return timedCall("list", [&] { return tmux.listSessions(); }); },
            [&] { return master.timedCommand(u"tmux ls"_s); });
        create.addInTurns(
            round, [&] { return timedCall("create", [&] { return tmux.createSession(ours); }); },
            [&] { return master.timedCommand(u"tmux new-session -d -s "_s + theirs); });
        kill.addInTurns(
            round, [&] { return timedCall("kill", [&] { return tmux.killSession(ours); }); },
            [&] { return master.timedCommand(u"tmux kill-session -t ="_s + theirs); });
    }
    printBenchTitle(label.toStdString() + " (" + account.toStdString()
                        + "); Ottavel's first command (connect, find tmux, list): " + benchFigure(first) + " ms",
                    rounds);
    list.print("list  ", "ms");
    create.print("create", "ms");
    kill.print("kill  ", "ms");
    master.command(u"tmux kill-server"_s);
}

} // namespace

TEST(TmuxBench, DISABLED_ListCreateKillAgainstSshOnAControlMaster)
{
    const QString slow = qEnvironmentVariable("OTTAVEL_BENCH_SLOW_ACCOUNT");
    if (slow.isEmpty())
        GTEST_SKIP() << "bench/tmux_bench.sh names the account with a slow profile";
    BenchSshd peer;
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    std::cout << "tmux commands through Ottavel's tmux manager (its connection kept) and through OpenSSH's ssh on a "
                 "kept ControlMaster connection; times in ms, lower is better\n";
    benchAccount(peer, u"Account with a slow login profile"_s, slow, 101);
    benchAccount(peer, u"Plain account"_s, peer.host.username, 102);
}
