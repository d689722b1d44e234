#include "support/SshdFixture.h"

#include "support/ReservedLoopbackPort.h"
#include "support/ServerProcess.h"
#include "support/SshdSessions.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int launchAttempts = 5;
constexpr int tmuxExitTimeoutMs = 10000;

std::optional<QString> runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool acceptsLocalConnections(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

bool appendLine(const QString &filePath, const QString &line)
{
    QFile file(filePath);
    return file.open(QIODevice::Append) && file.write((line.trimmed() + u'\n').toUtf8()) > 0;
}

} // namespace

SshdFixture::SshdFixture(QStringList extraConfig)
    : m_extraConfig(std::move(extraConfig))
{
}

SshdFixture::~SshdFixture()
{
    stop();
}

void SshdFixture::setPrivateMounts(QList<std::pair<QString, QString>> sourceAndTarget)
{
    m_privateMounts = std::move(sourceAndTarget);
}

QString SshdFixture::path(const QString &name) const
{
    return m_dir.filePath(name);
}

QString SshdFixture::tmuxFolder() const
{
    return path(u"tmux"_s);
}

bool SshdFixture::start()
{
    if (::geteuid() != 0) {
        m_error = u"sshd needs root to log users in"_s;
        return false;
    }
    if (!m_account.isValid()) {
        m_error = u"no account to sign in as: scripts/test makes one and names it in OTTAVEL_TEST_USER"_s;
        return false;
    }
    if (!prepareFolder())
        return false;
    m_sweeper = std::make_unique<ProcessSweeper>(sessionMarker(), m_dir.path());
    if (!m_sweeper->errorString().isEmpty()) {
        m_error = m_sweeper->errorString();
        return false;
    }
    const QString clientKey = path(u"client_ed25519"_s);
    if (!runTool(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, QString(), u"-f"_s, clientKey})) {
        m_error = u"ssh-keygen could not make the client key"_s;
        return false;
    }
    QFile keyFile(clientKey);
    QFile publicKeyFile(clientKey + u".pub"_s);
    if (!keyFile.open(QIODevice::ReadOnly) || !publicKeyFile.open(QIODevice::ReadOnly)) {
        m_error = u"the client key was not written"_s;
        return false;
    }
    m_clientPrivateKey = QString::fromUtf8(keyFile.readAll());
    return authorize(QString::fromUtf8(publicKeyFile.readAll())) && generateHostKey() && launch(PortChoice::MayMove);
}

bool SshdFixture::prepareFolder()
{
    // sshd reads authorized_keys as the user logging in: other accounts may
    // pass through the folder (not list it) and read that one file. Each
    // account's tmux makes a private folder of its own in the tmux folder,
    // as in /tmp.
    const auto passThrough = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    if (!m_dir.isValid() || !QDir().mkpath(u"/run/sshd"_s) || !QFile::setPermissions(m_dir.path(), passThrough)
        || !QDir(m_dir.path()).mkdir(u"tmux"_s)
        || ::chmod(QFile::encodeName(tmuxFolder()).constData(), S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO) != 0) {
        m_error = u"no folder for sshd"_s;
        return false;
    }
    return true;
}

bool SshdFixture::generateHostKey()
{
    const QString hostKey = path(u"host_ed25519"_s);
    QFile::remove(hostKey);
    QFile::remove(hostKey + u".pub"_s);
    if (!runTool(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, QString(), u"-f"_s, hostKey})) {
        m_error = u"ssh-keygen could not make the host key"_s;
        return false;
    }
    return true;
}

bool SshdFixture::writeConfig()
{
    QStringList lines{
        u"Port %1"_s.arg(port()),
        u"ListenAddress 127.0.0.1"_s,
        u"HostKey "_s + path(u"host_ed25519"_s),
        u"PidFile "_s + path(u"sshd.pid"_s),
        u"AuthorizedKeysFile "_s + path(u"authorized_keys"_s),
        u"StrictModes no"_s,
        u"UsePAM no"_s,
        u"PermitRootLogin no"_s,
        u"PasswordAuthentication yes"_s,
        u"KbdInteractiveAuthentication no"_s,
        u"AllowTcpForwarding yes"_s,
        u"PrintMotd no"_s,
        u"PrintLastLog no"_s,
        u"MaxStartups 100"_s,
        u"LogLevel VERBOSE"_s,
    };
    if (!m_sftpSubsystem.isEmpty())
        lines.append(u"Subsystem sftp "_s + m_sftpSubsystem);
    // sshd takes the first SetEnv line only: the extra variables join ours,
    // ahead of any Match block among the extra lines. It keeps the first
    // value of every other keyword too, so an extra line ahead of any Match
    // block takes the place of our line of the same keyword.
    QString setEnv = u"SetEnv TMUX_TMPDIR="_s + tmuxFolder();
    QStringList extra;
    bool inMatchBlock = false;
    for (const QString &line : m_extraConfig) {
        const QString keyword = line.trimmed().section(u' ', 0, 0);
        inMatchBlock = inMatchBlock || keyword.compare(u"Match"_s, Qt::CaseInsensitive) == 0;
        const auto ours = std::find_if(lines.begin(), lines.end(), [&](const QString &own) {
            return own.section(u' ', 0, 0).compare(keyword, Qt::CaseInsensitive) == 0;
        });
        if (line.startsWith(u"SetEnv "_s))
            setEnv += line.mid(6);
        else if (!inMatchBlock && ours != lines.end() && keyword.compare(u"HostKey"_s, Qt::CaseInsensitive) != 0)
            *ours = line;
        else
            extra.append(line);
    }
    lines += QStringList{setEnv} + extra;
    QFile file(path(u"sshd_config"_s));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write((lines.join(u'\n') + u'\n').toUtf8()) > 0;
}

bool SshdFixture::launch(PortChoice choice)
{
    for (int attempt = 0; attempt < launchAttempts; ++attempt) {
        // The port stays held between one sshd and the next, so a restart
        // finds it free. sshd reports a port it could not listen on by
        // exiting: at the first start, a server elsewhere may have been
        // given the same port before it was held, and another one is tried.
        if (!m_port || (choice == PortChoice::MayMove && attempt > 0))
            m_port = std::make_unique<ReservedLoopbackPort>(ReservedLoopbackPort::Sharing::WithReusingServer);
        if (port() == 0) {
            m_error = u"no free loopback port for sshd"_s;
            return false;
        }
        if (!writeConfig()) {
            m_error = u"the sshd configuration could not be written"_s;
            return false;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Ends with the test program, also one that crashed: left running,
        // it would hold the runner's output open.
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        const QStringList sshd{u"/usr/sbin/sshd"_s, u"-D"_s, u"-f"_s, path(u"sshd_config"_s), u"-E"_s,
                               path(u"sshd.log"_s)};
        if (m_privateMounts.isEmpty()) {
            m_process->start(sshd.first(), sshd.mid(1));
        } else {
            QStringList arguments{u"-m"_s, u"--propagation"_s, u"private"_s, u"/bin/sh"_s, u"-c"_s,
                                  uR"(while [ "$1" != -- ]; do mount --bind "$1" "$2" || exit 1; shift 2; done; shift; exec "$@")"_s,
                                  u"sh"_s};
            for (const auto &[source, target] : std::as_const(m_privateMounts))
                arguments << source << target;
            m_process->start(u"unshare"_s, arguments + QStringList{u"--"_s} + sshd);
        }
        if (ServerProcess::waitUntilListening(*m_process, port(), startTimeoutMs))
            return true;
        m_process->kill();
        m_process->waitForFinished();
    }
    m_error = u"sshd did not start: "_s + log();
    return false;
}

QList<qint64> SshdFixture::stopListening()
{
    if (!m_process)
        return {};
    // Found while sshd still holds its tree together.
    const QList<qint64> sessions = SshdSessions::startedBy(m_process->processId(), sessionMarker());
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished();
    }
    m_process.reset();
    return sessions;
}

void SshdFixture::stop()
{
    SshdSessions::endAll(stopListening() + std::exchange(m_earlierSessions, {}), sessionMarker());
}

QByteArray SshdFixture::sessionMarker() const
{
    return QFile::encodeName(u"TMUX_TMPDIR="_s + tmuxFolder());
}

bool SshdFixture::startAgain()
{
    return launch(PortChoice::Keep);
}

bool SshdFixture::restartWithNewHostKey()
{
    m_earlierSessions += stopListening();
    return generateHostKey() && launch(PortChoice::Keep);
}

QString SshdFixture::hostKeyFingerprint() const
{
    // "256 SHA256:... root@host (ED25519)"
    return runTool(u"ssh-keygen"_s, {u"-l"_s, u"-f"_s, path(u"host_ed25519.pub"_s)})
        .value_or(QString())
        .section(u' ', 1, 1);
}

bool SshdFixture::authorize(const QString &publicKeyLine)
{
    const QString keys = path(u"authorized_keys"_s);
    if (appendLine(keys, publicKeyLine)
        && QFile::setPermissions(keys, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
        return true;
    m_error = u"authorized_keys could not be written"_s;
    return false;
}

QString SshdFixture::tmuxSocket() const
{
    return QDir(tmuxFolder()).filePath(u"tmux-%1/default"_s.arg(m_account.uid()));
}

std::optional<QString> SshdFixture::runTmux(const QStringList &arguments) const
{
    QProcess process;
    m_account.runAs(process);
    // As the sessions find it: tmux makes its socket's folder only when it
    // chooses the socket itself, and a server started without that folder
    // dies at once.
    QProcessEnvironment environment = process.processEnvironment();
    environment.insert(u"TMUX_TMPDIR"_s, tmuxFolder());
    process.setProcessEnvironment(environment);
    process.start(u"tmux"_s, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<QString> SshdFixture::tmux(const QStringList &arguments) const
{
    const std::optional<QString> output = runTmux(arguments);
    // The server exits a moment after a kill-server, or a kill that left it
    // without sessions (unless its exit-empty option is off), has returned; a
    // command that reached it meanwhile would fail with "server exited
    // unexpectedly". So the next one finds no server (and starts one) or a
    // server that stays.
    const QString command = arguments.value(0);
    if (command == u"kill-server"_s || command == u"kill-session"_s) {
        std::ignore = QTest::qWaitFor(
            [&] { return !acceptsLocalConnections(tmuxSocket()) || (command != u"kill-server"_s && tmuxServerStays()); },
            tmuxExitTimeoutMs);
    }
    return output;
}

bool SshdFixture::tmuxServerStays() const
{
    return runTmux({u"has-session"_s})
        || runTmux({u"show-options"_s, u"-gv"_s, u"exit-empty"_s}).value_or(QString()).trimmed() == u"off"_s;
}

bool SshdFixture::sessionsRun(const QStringList &commandLine) const
{
    if (!m_process)
        return false;
    const QList<qint64> sessions = SshdSessions::startedBy(m_process->processId(), sessionMarker());
    return std::any_of(sessions.begin(), sessions.end(),
                       [&](qint64 pid) { return SshdSessions::commandLine(pid) == commandLine; });
}

QString SshdFixture::log() const
{
    QFile file(path(u"sshd.log"_s));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
