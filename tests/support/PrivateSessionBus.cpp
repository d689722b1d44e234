#include "support/PrivateSessionBus.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 15000;

} // namespace

PrivateSessionBus::PrivateSessionBus(Services services)
{
    EXPECT_TRUE(start(services)) << "the private D-Bus session did not start";
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString &name : std::as_const(m_connectionNames))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // The daemon and the services it started share its process group.
    ::kill(-pid_t(m_daemon.processId()), SIGTERM);
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

QString PrivateSessionBus::writeConfig(Services services) const
{
    const QString config = u"<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           u"\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           u"<busconfig><type>session</type><listen>unix:dir=%1</listen>%2"
                           u"<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           u"<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"_s
                               .arg(m_dir.path(),
                                    services == Services::Desktop ? u"<standard_session_servicedirs/>"_s : QString());
    const QString path = m_dir.filePath(u"bus.conf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) != config.toUtf8().size())
        return {};
    return path;
}

bool PrivateSessionBus::start(Services services)
{
    const QString config = m_dir.isValid() ? writeConfig(services) : QString();
    if (config.isEmpty())
        return false;
    // Services started on demand keep their files in the bus's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[variable, folder] : {std::pair{u"HOME"_s, u"home"_s}, std::pair{u"XDG_DATA_HOME"_s, u"data"_s},
                                           std::pair{u"XDG_CONFIG_HOME"_s, u"config"_s},
                                           std::pair{u"XDG_RUNTIME_DIR"_s, u"runtime"_s}}) {
        const QString path = m_dir.filePath(folder);
        if (!QDir().mkpath(path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        environment.insert(variable, path);
    }
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_daemon.start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
    if (!m_daemon.waitForStarted(startTimeoutMs))
        return false;
    // The daemon prints its address once it listens.
    while (m_daemon.state() != QProcess::NotRunning && !m_daemon.canReadLine())
        m_daemon.waitForReadyRead(startTimeoutMs);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

QDBusConnection PrivateSessionBus::connection(const QString &name)
{
    m_connectionNames << name;
    return QDBusConnection::connectToBus(m_address, name);
}
