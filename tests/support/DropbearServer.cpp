/*
 * Starts a dropbear server for a test. It makes an Ed25519 host key in the temporary folder, then
 * launches dropbear in the foreground on a free loopback port, trying a new port when it never
 * comes to listen. On destruction it terminates the server, and kills it after five seconds. The
 * error string keeps the reason start() failed, with dropbear's log when it never listened.
 */
#include "support/DropbearServer.h"

#include "support/ReservedLoopbackPort.h"
#include "support/ServerProcess.h"

#include <QFile>

#include <sys/prctl.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int launchAttempts = 5;
const QString dropbear = u"/usr/sbin/dropbear"_s;

} // namespace

DropbearServer::DropbearServer(QStringList extraArguments)
    : m_extraArguments(std::move(extraArguments))
{
}

DropbearServer::~DropbearServer()
{
    // Nothing to stop when start() was never called or failed, since a failed start resets the
    // process.
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

bool DropbearServer::start()
{
    if (!QFile::exists(dropbear)) {
        m_error = u"dropbear is not installed (dropbear-bin)"_s;
        return false;
    }
    QProcess keygen;
    keygen.start(u"dropbearkey"_s, {u"-t"_s, u"ed25519"_s, u"-f"_s, path(u"host_key"_s)});
    // A missing dropbearkey, no exit within 30 seconds or a nonzero exit code all end start()
    // here.
    if (!m_dir.isValid() || !keygen.waitForFinished(30000) || keygen.exitCode() != 0) {
        m_error = u"dropbearkey could not make a host key"_s;
        return false;
    }
    for (int attempt = 0; attempt < launchAttempts; ++attempt) {
        // dropbear reports a port that another process took meanwhile by
        // exiting.
        m_port = ReservedLoopbackPort::freePort();
        m_process = std::make_unique<QProcess>();
        m_process->setStandardErrorFile(path(u"dropbear.log"_s));
        // Ends with the test program, also one that crashed.
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process->start(dropbear, QStringList{u"-F"_s, u"-E"_s, u"-p"_s, u"127.0.0.1:%1"_s.arg(m_port), u"-r"_s,
                                               path(u"host_key"_s), u"-P"_s, path(u"dropbear.pid"_s)}
                                       + m_extraArguments);
        if (ServerProcess::waitUntilListening(*m_process, m_port, startTimeoutMs))
            return true;
        // The failed attempt's process is killed and reaped before the next attempt replaces it.
        m_process->kill();
        m_process->waitForFinished();
    }
    m_process.reset();
    QFile log(path(u"dropbear.log"_s));
    m_error = u"dropbear did not start: "_s
        + (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : u"no log"_s);
    return false;
}
