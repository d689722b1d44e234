/*
 * Times OpenSSH's sftp running a batch against the bench server. It also holds the helpers that
 * the transfer benchmarks share: the size from the environment, seconds from a timer, throughput,
 * peak resident memory, and files of random bytes written a piece at a time.
 */
#include "support/BenchPeer.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <limits>

using namespace Qt::StringLiterals;

double BenchPeer::timeSftpBatch(const QString &commands, int port) const
{
    // sftp reads its commands from this file through -b, so the file must be written before sftp
    // starts; a failed open is recorded and the run goes on.
    const QString batch = files.filePath(u"batch"_s);
    QFile file(batch);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(commands.toUtf8());
    file.close();
    QProcess sftp;
    QElapsedTimer timer;
    // Started before the process, so the start of sftp and its connection are timed too.
    timer.start();
    sftp.start(u"sftp"_s, openSSHOptions(u"-P"_s, port) + QStringList{u"-b"_s, batch, destination()});
    // Up to ten minutes.
    const bool finished = sftp.waitForFinished(600000);
    const double elapsed = seconds(timer);
    if (!finished || sftp.exitStatus() != QProcess::NormalExit || sftp.exitCode() != 0) {
        ADD_FAILURE() << "OpenSSH's sftp failed: " << sftp.errorString().toStdString() << ' '
                      << sftp.readAllStandardError().toStdString();
        return std::numeric_limits<double>::quiet_NaN();
    }
    return elapsed;
}

QString BenchPeer::randomFile(const QString &name, qsizetype size) const
{
    const QString path = files.filePath(name);
    return writeRandomFile(path, size) ? path : QString();
}

qsizetype benchBytes(int whenUnset)
{
    const int megabytes = qEnvironmentVariableIntValue("OTTAVEL_BENCH_MB");
    // Widened before multiplying so that large settings do not overflow int; the default 256 gives
    // 268435456 bytes.
    return qsizetype(megabytes > 0 ? megabytes : whenUnset) * 1024 * 1024;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double mebibytesPerSecond(qsizetype bytes, double elapsed)
{
    // 268435456 bytes in 2 s give 128 MiB/s; an elapsed time of zero, or NaN, gives 0.
    return elapsed > 0 ? double(bytes) / (1024.0 * 1024.0) / elapsed : 0;
}

bool writeRandomFile(const QString &path, qsizetype size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece(1024 * 1024, Qt::Uninitialized);
    // A fixed seed, so every run writes the same bytes. Whole 1 MiB pieces are written, so a size
    // of 1.5 MiB writes 2 MiB.
    QRandomGenerator generator(42);
    for (qsizetype done = 0; done < size; done += piece.size()) {
        // Fills the piece as 262144 32-bit words.
        generator.fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / qsizetype(sizeof(quint32)));
        if (file.write(piece) != piece.size())
            return false;
    }
    return true;
}
