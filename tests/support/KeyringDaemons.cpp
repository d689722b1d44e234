/*
 * Starts, signals and ends keyring daemon processes, judging each step by whether
 * org.freedesktop.secrets has an owner on the session bus. The static helpers look the owner's pid
 * up through the bus; startUnlocked and endStarted manage the single QProcess this object holds.
 * Every daemon it starts gets the same temporary XDG data folder and the password made in the
 * constructor, so a later one opens the keyring that an earlier one wrote.
 */
#include "support/KeyringDaemons.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QProcessEnvironment>
#include <QTest>
#include <QUuid>

#include <signal.h>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.secrets");

// Long enough for a daemon to start or end on a loaded machine.
constexpr int nameChangeTimeoutMs = 30'000;

bool isOwned()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(serviceName).value();
}

bool waitUntilOwned(bool owned)
{
    // Polls the bus until ownership matches, for up to 30 seconds; false on time-out.
    return QTest::qWaitFor([&] { return isOwned() == owned; }, nameChangeTimeoutMs);
}

} // namespace

KeyringDaemons::KeyringDaemons()
    : m_password(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
    // Made once and reused by every daemon started, which is what lets each see the items of the
    // one before.
    QDir(m_home.path()).mkdir(QStringLiteral("data"));
    QDir(m_home.path()).mkdir(QStringLiteral("runtime"));
}

KeyringDaemons::~KeyringDaemons()
{
    endStarted();
}

qint64 KeyringDaemons::ownerProcessID()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(serviceName);
    // 0 when no one owns the name or the bus call fails.
    return pid.isValid() ? qint64(pid.value()) : 0;
}

bool KeyringDaemons::signalOwner(int signal)
{
    const qint64 pid = ownerProcessID();
    if (pid <= 0 || ::kill(pid_t(pid), signal) != 0)
        return false;
    // A stopped or continued daemon still owns the name, so only other signals wait for it to be
    // freed.
    return signal == SIGSTOP || signal == SIGCONT || waitUntilOwned(false);
}

bool KeyringDaemons::startUnlocked()
{
    // Replaces the QProcess of the daemon started before.
    m_daemon = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    m_daemon->setProcessEnvironment(environment);
    m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon->start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_daemon->waitForStarted())
        return false;
    // With --unlock the daemon reads the password on standard input; closing the write channel
    // ends that input.
    m_daemon->write(m_password);
    m_daemon->closeWriteChannel();
    // True only once the new daemon owns the name.
    return waitUntilOwned(true);
}

bool KeyringDaemons::endStarted()
{
    // Nothing started, or already gone, counts as ended.
    if (!m_daemon || m_daemon->state() == QProcess::NotRunning)
        return true;
    m_daemon->terminate();
    // If it has not ended within the time limit after terminate, it is killed.
    if (!m_daemon->waitForFinished(nameChangeTimeoutMs)) {
        m_daemon->kill();
        m_daemon->waitForFinished();
    }
    return waitUntilOwned(false);
}
