/*
 * Takes per-process CPU readings of one sshd's sessions from /proc and subtracts two readings.
 * now() keeps only the connection holders whose /proc folder belongs to the given account,
 * recording each one's start, user and kernel ticks by pid. since() then sums tick differences per
 * pid and converts them to seconds.
 */
#include "support/SshdSessionsCpu.h"

#include "support/SshdSessions.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The fields after the command's closing parenthesis in /proc/<pid>/stat,
// counted from 0: utime, stime and starttime are the 14th, 15th and 22nd of
// the whole line.
constexpr int userField = 11;
constexpr int kernelField = 12;
constexpr int startField = 19;

double secondsPerTick()
{
    // This is the clock-tick length in seconds; at 100 ticks a second, a tick is 0.01 s.
    return 1.0 / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

SshdSessionsCpu SshdSessionsCpu::now(int sshdPort, uid_t account)
{
    SshdSessionsCpu reading;
    for (const qint64 pid : SshdSessions::processes(sshdPort)) {
        const QString folder = u"/proc/"_s + QString::number(pid);
        QFile stat(folder + u"/stat"_s);
        // The /proc/<pid> folder's owner is the process's user, which is how root's privileged
        // half gets filtered out.
        if (QFileInfo(folder).ownerId() != account || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Cutting after the last ')' plus the space skips a command name that may hold spaces, so
        // fields[0] is the state.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Lines that are too short are skipped rather than read out of range.
        if (fields.size() > startField)
            reading.m_sessions.insert(
                pid, {fields[startField].toLongLong(), fields[userField].toLongLong(), fields[kernelField].toLongLong()});
    }
    return reading;
}

CpuTime SshdSessionsCpu::since(const SshdSessionsCpu &earlier) const
{
    qint64 user = 0;
    qint64 kernel = 0;
    for (auto session = m_sessions.cbegin(); session != m_sessions.cend(); ++session) {
        const auto before = earlier.m_sessions.constFind(session.key());
        // The start time guards against pid reuse: a reused pid with a new start counts all its
        // ticks. For example, earlier user 30 and now 45 with the same start add 15 ticks.
        const bool seenBefore = before != earlier.m_sessions.cend() && before->start == session->start;
        user += session->user - (seenBefore ? before->user : 0);
        kernel += session->kernel - (seenBefore ? before->kernel : 0);
    }
    // Adding up raw ticks and converting once at the end keeps the rounding to one step, so 15
    // ticks give 0.15 s at 100 per second.
    return {double(user) * secondsPerTick(), double(kernel) * secondsPerTick()};
}
