#include "support/SshdSessions.h"

#include <QDir>
#include <QFile>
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

} // namespace

namespace SshdSessions {

QList<qint64> processes(int sshdPort)
{
    const QSet<QString> inodes =
        socketInodes(u"/proc/net/tcp"_s, sshdPort) + socketInodes(u"/proc/net/tcp6"_s, sshdPort);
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

int killAll(int sshdPort)
{
    QList<qint64> killed;
    for (const qint64 pid : processes(sshdPort)) {
        if (::kill(pid_t(pid), SIGKILL) == 0)
            killed.append(pid);
    }
    // New sessions may come meanwhile (a client that reconnects at once);
    // only the killed ones are waited for.
    std::ignore = QTest::qWaitFor(
        [&] {
            const QList<qint64> remaining = processes(sshdPort);
            return std::none_of(killed.begin(), killed.end(),
                                [&remaining](qint64 pid) { return remaining.contains(pid); });
        },
        closeTimeoutMs);
    return int(killed.size());
}

} // namespace SshdSessions
