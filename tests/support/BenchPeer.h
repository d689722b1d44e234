#pragma once

#include "support/BenchComparison.h"
#include "support/BenchSshd.h"

#include <QElapsedTimer>
#include <QStringList>

// For the transfer benchmarks (disabled tests that bench/ scripts run): the
// benchmark server with OpenSSH's sftp timed against it.
struct BenchPeer : BenchSshd
{
    using BenchSshd::BenchSshd;

    // Seconds for one OpenSSH sftp batch, connection included, to the
    // server or to `port` (a relay in front of it); NaN, and a failure
    // saying why, when sftp did not run or its batch failed.
    double timeSftpBatch(const QString &commands, int port = 0) const;
    // A file `name` of `size` random bytes in `files`; its path, or empty
    // when it could not be written.
    QString randomFile(const QString &name, qsizetype size) const;
};

// The benchmark's size: OTTAVEL_BENCH_MB mebibytes (`whenUnset` when unset).
qsizetype benchBytes(int whenUnset = 256);
double seconds(const QElapsedTimer &timer);
double mebibytesPerSecond(qsizetype bytes, double elapsed);
// `size` random bytes written a piece at a time, so that the file never
// sits in this process.
bool writeRandomFile(const QString &path, qsizetype size);
// The most memory this process has held resident so far, in KiB.
long peakResidentKiB();
