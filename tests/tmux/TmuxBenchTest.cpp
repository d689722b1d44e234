// Not a test: the tmux benchmark that bench/tmux_bench.sh runs. Disabled,
// so ctest never runs it; it prints times and ratios against OpenSSH's
// `ssh host tmux ...` on a kept ControlMaster connection to the same sshd,
// measured in the same rounds, and asserts nothing.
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
// `ssh` client that runs through it.
class ControlMaster
{
public:
    ControlMaster(const BenchSshd &peer, const QString &account)
        : m_options(peer.openSSHOptions(u"-p"_s)
                    + QStringList{u"-o"_s, u"ControlPath="_s + m_dir.filePath(u"master"_s), u"-l"_s, account})
    {
        QProcess master;
        master.start(u"ssh"_s, m_options + QStringList{u"-o"_s, u"ControlMaster=yes"_s, u"-o"_s,
                                                       u"ControlPersist=yes"_s, u"-N"_s, u"-f"_s, u"127.0.0.1"_s});
        m_isUp = master.waitForFinished(30000) && master.exitCode() == 0;
    }
    ~ControlMaster() { run({u"-O"_s, u"exit"_s, u"127.0.0.1"_s}); }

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
            round, [&] { return millisecondsOf([&] { EXPECT_TRUE(awaitFuture(tmux.listSessions()).succeeded()); }); },
            [&] { return master.timedCommand(u"tmux ls"_s); });
        create.addInTurns(
            round,
            [&] { return millisecondsOf([&] { EXPECT_TRUE(awaitFuture(tmux.createSession(ours)).succeeded()); }); },
            [&] { return master.timedCommand(u"tmux new-session -d -s "_s + theirs); });
        kill.addInTurns(
            round,
            [&] { return millisecondsOf([&] { EXPECT_TRUE(awaitFuture(tmux.killSession(ours)).succeeded()); }); },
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
