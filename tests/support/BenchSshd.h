#pragma once

#include "model/Host.h"
#include "support/HostKeyQuestions.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshKeygen.h"
#include "support/SshdFixture.h"

#include <QStringList>

// What the benchmarks that compare with OpenSSH's clients need: a temporary
// sshd, a saved host signing in as root with the fixture's key (its host key
// pinned), and the same key in a file for `ssh -i`.
struct BenchSshd
{
    // Extra sshd_config lines, as SshdFixture takes them.
    explicit BenchSshd(QStringList extraConfig = {});

    // False when sshd did not start (see sshd.errorString()).
    bool start();
    // OpenSSH's options for the fixture, using no configuration, agent or
    // known hosts of its own: `portOption` is "-p" for ssh, "-P" for sftp;
    // to `port` instead of the server's own when it is not 0.
    QStringList openSSHOptions(const QString &portOption, int port = 0) const;
    // Arguments for OpenSSH's `ssh` running `command` on the fixture as root
    // with a PTY (-tt).
    QStringList openSshArguments(const QString &command) const;

    SshdFixture sshd;
    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    HostKeyQuestions questions;
    SshKeygen keygen;
    QString keyFile;
    Host host;
};
