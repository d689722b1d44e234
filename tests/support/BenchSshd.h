#pragma once

#include "records/Host.h"
#include "support/HostKeyQuestions.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshKeygen.h"
#include "support/SshdFixture.h"

#include <QStringList>
#include <QTemporaryDir>

// What the benchmarks that compare with OpenSSH's clients need: a temporary
// sshd and the plain account that the bench scripts make (its name in
// OTTAVEL_BENCH_USER), which both sides sign in as, so that a login runs the
// start-up files of a fresh account and not those of whoever runs the bench
// (root's may load a language manager or more, even for a command: Debian's
// bash reads ~/.bashrc under sshd); a saved host signing in as it with the
// fixture's key (its host key pinned), the same key in a file for OpenSSH's
// clients, and a folder the account owns for the files that both sides read
// and write.
struct BenchSshd
{
    // Who signs in: the benchmarks' account, or, for the tests that use such
    // a server too, the tests' own (see SshdFixture).
    enum class Account { Bench, Tests };

    // Extra sshd_config lines, as SshdFixture takes them.
    explicit BenchSshd(QStringList extraConfig = {}, Account account = Account::Bench);

    // False when there is no bench account or sshd did not start; see
    // errorString().
    bool start();
    QString errorString() const;

    // OpenSSH's options for the fixture, using no configuration, agent or
    // known hosts of its own and the key exchange that our connections use:
    // `portOption` is "-p" for ssh, "-P" for sftp; to `port` instead of the
    // server's own when it is not 0.
    QStringList openSSHOptions(const QString &portOption, int port = 0) const;
    // "account@127.0.0.1", for OpenSSH's clients.
    QString destination() const;
    // Arguments for OpenSSH's `ssh` with a PTY (-tt) running `command` on
    // the fixture, or the account's login shell when `command` is empty.
    QStringList openSshArguments(const QString &command) const;
    // A new folder `name` in `files`, owned by the account so that it can
    // write there; empty when it could not be made.
    QString accountFolder(const QString &name) const;

    // Owned by the account; made first, so that it goes last, once sshd has
    // ended every process that could still write in it.
    QTemporaryDir files;
    SshdFixture sshd;
    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    HostKeyQuestions questions;
    SshKeygen keygen;
    QString keyFile;
    Host host;

private:
    Account m_signIn;
    QString m_error;
};
