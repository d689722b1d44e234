#include "support/SshdSessions.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTest>

#include <signal.h>

#include <algorithm>
#include <tuple>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto establishedState = "01";
constexpr int closeTimeoutMs = 10000;

// Inodes of established TCP sockets whose local port is `port`, from one of
// /proc/net/tcp or tcp6 ("sl local rem st ... uid timeout inode").
QSet<QString> socketInodes(const QString &table, int port)
{
    QSet<QString> inodes;
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return inodes;
    file.readLine(); // header
    const QString portSuffix = u':' + QString::number(port, 16).toUpper().rightJustified(4, u'0');
    while (!file.atEnd()) {
        const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(u' ');
        if (fields.size() > 9 && fields[1].endsWith(portSuffix) && fields[3] == QLatin1String(establishedState))
            inodes.insert(fields[9]);
    }
    return inodes;
}

// The processes there are now, with their parents.
QHash<qint64, qint64> parents()
{
    QHash<qint64, qint64> parentOf;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A zombie has ended already; only its parent's wait is missing.
        if (fields.size() > 1 && fields[0] != "Z")
            parentOf.insert(pid, fields[1].toLongLong());
    }
    return parentOf;
}

bool carries(qint64 pid, const QByteArray &environmentEntry)
{
    QFile environ(u"/proc/%1/environ"_s.arg(pid));
    return environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(environmentEntry);
}

QList<qint64> carrying(const QList<qint64> &pids, const QByteArray &environmentEntry)
{
    QList<qint64> found;
    for (const qint64 pid : pids) {
        if (carries(pid, environmentEntry))
            found.append(pid);
    }
    return found;
}

bool holdsAnyOf(const QString &pid, const QSet<QString> &inodes)
{
    const QDir fds(u"/proc/"_s + pid + u"/fd"_s);
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        char target[64] = {};
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        const QString link = QString::fromLatin1(target, length > 0 ? length : 0);
        for (const QString &inode : inodes) {
            if (link == u"socket:["_s + inode + u']')
                return true;
        }
    }
    return false;
}

QSet<QString> establishedSockets(int sshdPort)
{
    return socketInodes(u"/proc/net/tcp"_s, sshdPort) + socketInodes(u"/proc/net/tcp6"_s, sshdPort);
}

// The processes (other than this one) holding any of these sockets.
QList<qint64> holders(const QSet<QString> &inodes)
{
    QList<qint64> pids;
    if (inodes.isEmpty())
        return pids;
    const qint64 self = ::getpid();
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && pid != self && holdsAnyOf(entry, inodes))
            pids.append(pid);
    }
    return pids;
}

} // namespace

namespace SshdSessions {

int connections(int sshdPort)
{
    return int(establishedSockets(sshdPort).size());
}

QList<qint64> processes(int sshdPort)
{
    return holders(establishedSockets(sshdPort));
}

int killAll(int sshdPort)
{
    // Whoever holds these sockets is killed until no one does: a session's
    // privileged sshd hands its socket to the account's own sshd, which it
    // forks after the login succeeded, so that one may not have been there
    // at the first look. New sessions (a client that reconnects at once) are
    // left alone.
    const QSet<QString> inodes = establishedSockets(sshdPort);
    QSet<qint64> killed;
    std::ignore = QTest::qWaitFor(
        [&] {
            const QList<qint64> holding = holders(inodes);
            for (const qint64 pid : holding) {
                if (::kill(pid_t(pid), SIGKILL) == 0)
                    killed.insert(pid);
            }
            return holding.isEmpty();
        },
        closeTimeoutMs);
    return int(killed.size());
}

QList<qint64> freeze(int sshdPort)
{
    QList<qint64> frozen;
    for (const qint64 pid : processes(sshdPort)) {
        if (::kill(pid_t(pid), SIGSTOP) == 0)
            frozen.append(pid);
    }
    return frozen;
}

void thaw(const QList<qint64> &frozen)
{
    for (const qint64 pid : frozen)
        ::kill(pid_t(pid), SIGCONT);
}

QList<qint64> startedBy(qint64 sshdPid, const QByteArray &environmentEntry)
{
    const QHash<qint64, qint64> parentOf = parents();
    QList<qint64> found = carrying(parentOf.keys(), environmentEntry);
    QList<qint64> below{sshdPid};
    for (qsizetype next = 0; next < below.size(); ++next) {
        for (auto it = parentOf.begin(); it != parentOf.end(); ++it) {
            if (it.value() == below[next] && !below.contains(it.key()))
                below.append(it.key());
        }
    }
    for (const qint64 pid : below.mid(1)) {
        if (!found.contains(pid))
            found.append(pid);
    }
    return found;
}

void endAll(const QList<qint64> &processes, const QByteArray &environmentEntry)
{
    QList<qint64> left = processes;
    std::ignore = QTest::qWaitFor(
        [&] {
            for (const qint64 pid : std::as_const(left))
                ::kill(pid_t(pid), SIGKILL);
            const QList<qint64> alive = parents().keys();
            QList<qint64> found = carrying(alive, environmentEntry);
            for (const qint64 pid : std::as_const(left)) {
                if (alive.contains(pid) && !found.contains(pid))
                    found.append(pid);
            }
            left = found;
            return left.isEmpty();
        },
        closeTimeoutMs);
}

QStringList commandLine(qint64 pid)
{
    QFile file(u"/proc/%1/cmdline"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray &argument : file.readAll().split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    // The list ends with a NUL.
    if (!arguments.isEmpty() && arguments.constLast().isEmpty())
        arguments.removeLast();
    return arguments;
}

} // namespace SshdSessions
