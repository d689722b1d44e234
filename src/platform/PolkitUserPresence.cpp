#include "platform/PolkitUserPresence.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <unistd.h>

const QString PolkitUserPresence::actionID = QStringLiteral("com.marrowickworks.ottavel.unlock-secrets");

namespace {

// pkcheck's exit statuses (its manual): authorized, not authorized,
// authentication needed but no agent (or interaction not allowed), and the
// dialog dismissed. Anything else is a failure to ask at all (no polkit
// service, the action not installed).
constexpr int authorizedStatus = 0;
constexpr int notAuthorizedStatus = 1;
constexpr int challengeStatus = 2;
constexpr int dismissedStatus = 3;

} // namespace

PolkitUserPresence::PolkitUserPresence(UserPresence *fallback, QString checker)
    : m_fallback(fallback)
    , m_checker(std::move(checker))
{
    // Each thread waits on one person's answer; they never queue behind
    // each other.
    m_pool.setMaxThreadCount(64);
    m_pool.start([this] { probe(); });
}

PolkitUserPresence::~PolkitUserPresence()
{
    m_closing = true;
    {
        QMutexLocker lock(&m_mutex);
        for (const qint64 pid : std::as_const(m_runningChecks))
            ::kill(pid_t(pid), SIGTERM);
    }
    m_pool.waitForDone();
}

void PolkitUserPresence::requestConfirmation(const QString &reason, std::function<void(Answer)> reply)
{
    // The fallback's prompt lives on the main thread, and the desktop's
    // dialog may stay up for minutes: a reader there must not wait.
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        reply(Answer::NotInteractive);
        return;
    }
    m_pool.start([this, reason, reply = std::move(reply)]() mutable {
        const Outcome outcome = check(true);
        {
            QMutexLocker lock(&m_mutex);
            m_requestAnswered = true;
            m_polkitCanAsk = outcome != Outcome::NoAgent && outcome != Outcome::Unavailable;
        }
        switch (outcome) {
        case Outcome::Authorized:
            reply(Answer::Confirmed);
            return;
        case Outcome::NotAuthorized:
            reply(Answer::Denied);
            return;
        case Outcome::Dismissed:
            reply(Answer::Cancelled);
            return;
        case Outcome::NoAgent:
        case Outcome::Unavailable:
            break;
        }
        if (m_closing || !m_fallback)
            reply(Answer::Cancelled);
        else
            m_fallback->requestConfirmation(reason, std::move(reply));
    });
}

UserPresence::Protection PolkitUserPresence::protection() const
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_polkitCanAsk)
            return Protection::DesktopAuthentication;
    }
    return m_fallback ? m_fallback->protection() : Protection::None;
}

void PolkitUserPresence::probe()
{
    // Without interaction polkit answers at once; any answer (typically
    // "authentication needed") means it knows the action and could ask an
    // agent. Whether an agent is registered only shows on a real request.
    const bool answered = check(false) != Outcome::Unavailable;
    QMutexLocker lock(&m_mutex);
    // What a real request found is better knowledge than a probe.
    if (!m_requestAnswered)
        m_polkitCanAsk = answered;
}

PolkitUserPresence::Outcome PolkitUserPresence::check(bool allowInteraction)
{
    if (m_closing)
        return Outcome::Unavailable;
    QStringList arguments{QStringLiteral("--action-id"), actionID, QStringLiteral("--process"), processSubject()};
    if (allowInteraction)
        arguments << QStringLiteral("--allow-user-interaction");
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(m_checker, arguments);
    if (!process.waitForStarted())
        return Outcome::Unavailable;
    {
        QMutexLocker lock(&m_mutex);
        m_runningChecks.insert(process.processId());
    }
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(answerTimeLimit);
    const bool finished = !m_closing && process.waitForFinished(int(limit.count()));
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    {
        QMutexLocker lock(&m_mutex);
        m_runningChecks.remove(process.processId());
    }
    // Stopped, timed out or crashed: nobody answered.
    if (!finished || process.exitStatus() != QProcess::NormalExit)
        return Outcome::Dismissed;
    switch (process.exitCode()) {
    case authorizedStatus:
        return Outcome::Authorized;
    case notAuthorizedStatus:
        return Outcome::NotAuthorized;
    case challengeStatus:
        return Outcome::NoAgent;
    case dismissedStatus:
        return Outcome::Dismissed;
    default:
        return Outcome::Unavailable;
    }
}

QString PolkitUserPresence::processSubject()
{
    // polkit identifies a process by pid and start time, so a reused pid
    // cannot borrow an answer; the start time is field 22 of
    // /proc/self/stat, counted after the command name in parentheses.
    QFile stat(QStringLiteral("/proc/self/stat"));
    QString startTime;
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 19)
            startTime = QString::fromLatin1(fields.at(19));
    }
    const QString pid = QString::number(::getpid());
    if (startTime.isEmpty())
        return pid;
    return pid + u',' + startTime + u',' + QString::number(::getuid());
}
