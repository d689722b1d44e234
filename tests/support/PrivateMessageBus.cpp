#include "support/PrivateMessageBus.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 15000;

} // namespace

PrivateMessageBus::PrivateMessageBus(Services services)
    : m_services(services)
{
}

PrivateMessageBus::~PrivateMessageBus()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    QDBusConnection::disconnectFromBus(u"ottavel-private-bus-"_s + m_dir.path());
    // The bus and the services it started share its process group.
    ::kill(-pid_t(m_process->processId()), SIGTERM);
    if (!m_process->waitForFinished(5000))
        m_process->kill();
    m_process->waitForFinished(5000);
}

QString PrivateMessageBus::writeConfig() const
{
    const QString config = u"<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           u"\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           u"<busconfig><type>session</type><listen>unix:dir=%1</listen>%2"
                           u"<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           u"<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"_s
                               .arg(m_dir.path(),
                                    m_services == Services::Desktop ? u"<standard_session_servicedirs/>"_s
                                                                    : QString());
    const QString path = m_dir.filePath(u"bus.conf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) != config.toUtf8().size())
        return {};
    return path;
}

bool PrivateMessageBus::start()
{
    const QString config = m_dir.isValid() ? writeConfig() : QString();
    if (config.isEmpty()) {
        m_error = u"no temporary folder for the bus"_s;
        return false;
    }
    // Services started on demand keep their files in the bus's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[variable, folder] : {std::pair{u"HOME"_s, u"home"_s}, std::pair{u"XDG_DATA_HOME"_s, u"data"_s},
                                           std::pair{u"XDG_CONFIG_HOME"_s, u"config"_s},
                                           std::pair{u"XDG_RUNTIME_DIR"_s, u"runtime"_s}}) {
        const QString path = m_dir.filePath(folder);
        QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (!QDir().mkpath(path) || !QFile::setPermissions(path, privateFolder)) {
            m_error = u"could not make "_s + path;
            return false;
        }
        environment.insert(variable, path);
    }
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process->start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
    if (!m_process->waitForStarted(startTimeoutMs)) {
        m_error = u"dbus-daemon did not start: "_s + m_process->errorString();
        return false;
    }
    while (!m_process->canReadLine() && m_process->waitForReadyRead(startTimeoutMs)) {
    }
    m_address = QString::fromUtf8(m_process->readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = u"dbus-daemon gave no address: "_s + QString::fromUtf8(m_process->readAllStandardError());
        return false;
    }
    return true;
}

QDBusConnection PrivateMessageBus::connect() const
{
    return QDBusConnection::connectToBus(m_address, u"ottavel-private-bus-"_s + m_dir.path());
}
