#pragma once

#include "model/Host.h"
#include "support/HostKeyQuestions.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshKeygen.h"
#include "support/SshdFixture.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

// For the benchmarks (disabled tests that bench/ scripts run): a server, a
// client key file and a saved host that trusts its key, and OpenSSH's own
// clients against the same server.
struct BenchPeer
{
    SshdFixture sshd;
    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    HostKeyQuestions questions;
    SshKeygen keygen;
    QString keyFile;
    Host host;

    bool start();
    QStringList openSSHOptions(const QString &portOption) const;
    // Seconds for one OpenSSH sftp batch, connection included.
    double timeSftpBatch(const QString &commands, const QTemporaryDir &dir) const;
};

// The benchmark's size: OTTAVEL_BENCH_MB megabytes (256 when unset).
qsizetype benchBytes();
double seconds(const QElapsedTimer &timer);
double megabytesPerSecond(qsizetype bytes, double elapsed);
// "  what: Ottavel x unit, OpenSSH y unit, ratio Ottavel / OpenSSH z".
void printRow(const char *what, double ours, double reference, const char *unit);
