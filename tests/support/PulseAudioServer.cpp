#include "support/PulseAudioServer.h"

#include "support/ReservedLoopbackPort.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 15000;
constexpr int commandTimeoutMs = 15000;
constexpr int deviceListTimeoutMs = 10000;

bool microphoneListed()
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

} // namespace

PulseAudioServer::PulseAudioServer() = default;

PulseAudioServer::~PulseAudioServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // A paused server takes the signal only once it runs.
        resume();
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString PulseAudioServer::socketPath() const
{
    return m_dir.filePath(u"native"_s);
}

bool PulseAudioServer::start()
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_s;
        return false;
    }
    // The server keeps its runtime files, cookie and state in the folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_dir.path());
    environment.insert(u"HOME"_s, m_dir.path());
    environment.remove(u"PULSE_SERVER"_s);
    // It reaches nothing of a desktop's. On a session bus it would take
    // names (org.PulseAudio1) that a desktop's own sound server, or a
    // second test server, holds, and be refused; with no bus address and a
    // display, libdbus launches a bus on that display. So the buses are
    // named by a socket that is never made, there is no display, and no
    // module is loaded but the ones the tests ask for (-n: no default
    // script, which loads the X11 and D-Bus modules).
    const QString noBus = u"unix:path="_s + m_dir.filePath(u"no-bus"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, noBus);
    environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, noBus);
    for (const QString &display : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"XAUTHORITY"_s})
        environment.remove(display);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    m_process->setStandardOutputFile(m_dir.filePath(u"pulseaudio.log"_s));
    m_process->setStandardErrorFile(m_dir.filePath(u"pulseaudio.log"_s), QIODevice::Append);
    m_process->start(u"pulseaudio"_s,
                     {u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s,
                      u"--log-target=stderr"_s,
                      u"-L"_s, u"module-native-protocol-unix socket=%1 auth-anonymous=1"_s.arg(socketPath())});
    if (!m_process->waitForStarted(startTimeoutMs)) {
        m_error = u"pulseaudio did not start: "_s + m_process->errorString();
        return false;
    }
    qputenv("PULSE_SERVER", ("unix:" + socketPath()).toUtf8());
    const bool answers = QTest::qWaitFor([this] { return m_process->state() == QProcess::NotRunning || pactl({u"info"_s}); },
                                         startTimeoutMs);
    if (!answers || m_process->state() == QProcess::NotRunning) {
        m_error = u"pulseaudio does not answer"_s;
        return false;
    }
    if (!loadSpeaker() || !loadMicrophone()) {
        m_error = u"the speaker and microphone could not be made"_s;
        return false;
    }
    return true;
}

bool PulseAudioServer::loadSpeaker()
{
    const auto module =
        pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name=%1"_s.arg(QString::fromLatin1(speakerName))});
    if (module)
        m_speakerModule = module->trimmed();
    return module.has_value();
}

bool PulseAudioServer::loadMicrophone()
{
    const auto module = pactl({u"load-module"_s, u"module-remap-source"_s,
                               u"master=%1.monitor"_s.arg(QString::fromLatin1(speakerName)),
                               u"source_name=%1"_s.arg(QString::fromLatin1(microphoneName))});
    if (!module)
        return false;
    m_microphoneModule = module->trimmed();
    return pactl({u"set-default-source"_s, QString::fromLatin1(microphoneName)}).has_value();
}

std::optional<QString> PulseAudioServer::pactl(const QStringList &arguments) const
{
    QProcess process;
    process.start(u"pactl"_s, arguments);
    if (!process.waitForFinished(commandTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::unique_ptr<QProcess> PulseAudioServer::play(const QString &rawFile) const
{
    auto playback = std::make_unique<QProcess>();
    playback->start(u"paplay"_s, {u"-d"_s, QString::fromLatin1(speakerName), u"--raw"_s, u"--rate=16000"_s,
                                  u"--channels=1"_s, u"--format=s16le"_s, rawFile});
    return playback;
}

bool PulseAudioServer::waitForPlayback(QProcess &playback)
{
    const bool ended = QTest::qWaitFor([&playback] { return playback.state() == QProcess::NotRunning; }, 60000);
    return ended && playback.exitStatus() == QProcess::NormalExit && playback.exitCode() == 0;
}

int PulseAudioServer::captureStreamCount() const
{
    const auto listing = pactl({u"list"_s, u"short"_s, u"source-outputs"_s});
    if (!listing)
        return -1;
    // Columns: index, owner module, client, source, format. The remapped
    // source's own stream on the monitor belongs to no client.
    int count = 0;
    for (const QString &line : listing->split(u'\n', Qt::SkipEmptyParts))
        count += line.split(u'\t').value(2) != u"-"_s ? 1 : 0;
    return count;
}

bool PulseAudioServer::removeMicrophone()
{
    if (!pactl({u"unload-module"_s, m_microphoneModule}))
        return false;
    return QTest::qWaitFor([] { return !microphoneListed(); }, deviceListTimeoutMs);
}

bool PulseAudioServer::restoreMicrophone()
{
    return loadMicrophone() && QTest::qWaitFor(microphoneListed, deviceListTimeoutMs);
}

bool PulseAudioServer::removeSpeaker()
{
    return pactl({u"unload-module"_s, m_speakerModule}).has_value();
}

bool PulseAudioServer::restoreSpeaker()
{
    return loadSpeaker();
}

std::optional<QString> PulseAudioServer::openCookieDoor()
{
    // The access list lets in no loopback client without the cookie; a port
    // taken meanwhile by another process is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString port = QString::number(ReservedLoopbackPort::freePort());
        if (pactl({u"load-module"_s, u"module-native-protocol-tcp"_s, u"port="_s + port, u"listen=127.0.0.1"_s,
                   u"auth-anonymous=0"_s, u"auth-ip-acl=192.0.2.1"_s}))
            return u"tcp:127.0.0.1:"_s + port;
    }
    return std::nullopt;
}

bool PulseAudioServer::pause()
{
    return ::kill(pid_t(m_process->processId()), SIGSTOP) == 0;
}

bool PulseAudioServer::resume()
{
    return ::kill(pid_t(m_process->processId()), SIGCONT) == 0;
}

void PulseAudioServer::kill()
{
    m_process->kill();
    m_process->waitForFinished(commandTimeoutMs);
}
