/*
 * Sums the user and kernel CPU time of the processes named sshd that an account owns, by scanning
 * /proc. now() walks the numeric entries owned by the uid, and addProcess parses each one's stat
 * line, turning clock ticks into seconds. A caller takes two readings and subtracts them to get
 * the time spent in between.
 */
#include "support/AccountSshdCpu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The fields after the command's closing parenthesis in /proc/<pid>/stat:
// utime and stime are the 12th and 13th of them.
constexpr int userField = 11;
constexpr int kernelField = 12;

void addProcess(const QString &folder, double secondsPerTick, AccountSshdCpu &sum)
{
    QFile stat(folder + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return;
    const QByteArray line = stat.readAll();
    // The command may itself hold spaces or parentheses, so it is taken from the first '(' to the
    // last ')'. Only an exact "sshd" counts, and a process that has ended since the listing fails
    // to open and is skipped.
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open || line.mid(open + 1, close - open - 1) != "sshd")
        return;
    // Skipping ") " makes fields[0] the state field, so indices 11 and 12 land on utime and stime.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() <= kernelField)
        return;
    sum.userSeconds += fields[userField].toDouble() * secondsPerTick;
    sum.kernelSeconds += fields[kernelField].toDouble() * secondsPerTick;
}

} // namespace

AccountSshdCpu AccountSshdCpu::now(uid_t account)
{
    AccountSshdCpu sum;
    // At 100 ticks per second this is 0.01, so 250 ticks of utime add 2.5 s.
    const double secondsPerTick = 1.0 / double(::sysconf(_SC_CLK_TCK));
    const QDir processes(u"/proc"_s);
    for (const QFileInfo &entry : processes.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        // Entries such as "self" fail toInt and are skipped.
        entry.fileName().toInt(&isPid);
        if (isPid && entry.ownerId() == account)
            addProcess(entry.filePath(), secondsPerTick, sum);
    }
    return sum;
}
