#pragma once

#include "support/BenchSshd.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

// For the transfer benchmarks (disabled tests that bench/ scripts run): the
// benchmark server with OpenSSH's sftp timed against it.
struct BenchPeer : BenchSshd
{
    using BenchSshd::BenchSshd;

    // Seconds for one OpenSSH sftp batch, connection included, to the
    // server or to `port` (a relay in front of it).
    double timeSftpBatch(const QString &commands, const QTemporaryDir &dir, int port = 0) const;
};

// The benchmark's size: OTTAVEL_BENCH_MB megabytes (256 when unset).
qsizetype benchBytes();
double seconds(const QElapsedTimer &timer);
double megabytesPerSecond(qsizetype bytes, double elapsed);
// `size` random bytes written a piece at a time, so that the file never
// sits in this process.
bool writeRandomFile(const QString &path, qsizetype size);
// The most memory this process has held resident so far, in KiB.
long peakResidentKiB();
// "  what: Ottavel x unit, OpenSSH y unit, ratio Ottavel / OpenSSH z".
void printRow(const char *what, double ours, double reference, const char *unit);
