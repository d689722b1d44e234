/*
 * start() launches the traffic program in serve mode for the set byte count and reads its first
 * stdout line, "PORTS" followed by three ports, as the targets. Each measurement runs a separate
 * client process given a mode and a port, and parses the one number it prints as nanoseconds. The
 * destructor ends the server by closing its input, killing it if it outlasts the wait.
 * processCpuSeconds reads any process's CPU clock.
 */
#include "support/BenchTraffic.h"

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 30000;
constexpr int transferTimeoutMs = 600000;

QString program()
{
    return QStringLiteral(OTTAVEL_BENCH_TRAFFIC);
}

} // namespace

BenchTraffic::BenchTraffic(qsizetype bytes)
    : m_bytes(bytes)
{
}

BenchTraffic::~BenchTraffic()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // It serves until its input ends.
    m_server.closeWriteChannel();
    // After its input closes, the server gets up to 30 s to exit.
    if (!m_server.waitForFinished(startTimeoutMs))
        m_server.kill();
}

bool BenchTraffic::start()
{
    // Its stderr goes to the test's, while stdout stays readable for the ports line.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(program(), {u"serve"_s, QString::number(m_bytes)});
    if (!m_server.waitForStarted(startTimeoutMs))
        return false;
    // Waits until a whole line is buffered, up to 30 s per wait; a server that exits or stays
    // silent makes start fail.
    while (!m_server.canReadLine()) {
        if (!m_server.waitForReadyRead(startTimeoutMs))
            return false;
    }
    const QList<QByteArray> words = m_server.readLine().trimmed().split(' ');
    // For example "PORTS 40001 40002 40003" gives the sink, source and echo ports.
    if (words.size() != 4 || words[0] != "PORTS")
        return false;
    // sliced(1) skips "PORTS"; a word that is not a number becomes 0.
    for (const QByteArray &word : words.sliced(1))
        m_targets.append(word.toInt());
    return true;
}

std::optional<double> BenchTraffic::upload(int port) const
{
    const auto nanoseconds = runClient({u"upload"_s, QString::number(port), QString::number(m_bytes)});
    // 2500000000 printed nanoseconds become 2.5 s.
    return nanoseconds ? std::optional(*nanoseconds / 1e9) : std::nullopt;
}

std::optional<double> BenchTraffic::download(int port) const
{
    const auto nanoseconds = runClient({u"download"_s, QString::number(port), QString::number(m_bytes)});
    return nanoseconds ? std::optional(*nanoseconds / 1e9) : std::nullopt;
}

std::optional<double> BenchTraffic::roundTripMicroseconds(int port, int messages) const
{
    const auto nanoseconds = runClient({u"pingpong"_s, QString::number(port), QString::number(messages)});
    // Only divided by 1e3, never by `messages`, so the client's figure is taken as already per
    // message: 45000 becomes 45 µs.
    return nanoseconds ? std::optional(*nanoseconds / 1e3) : std::nullopt;
}

std::optional<double> BenchTraffic::runClient(const QStringList &arguments) const
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(program(), arguments);
    // A timeout, a crash or a nonzero exit gives none, as does output that is not a number.
    if (!client.waitForFinished(transferTimeoutMs) || client.exitStatus() != QProcess::NormalExit
        || client.exitCode() != 0)
        return std::nullopt;
    bool isNumber = false;
    const double printed = client.readAllStandardOutput().trimmed().toDouble(&isNumber);
    return isNumber ? std::optional(printed) : std::nullopt;
}

std::optional<double> processCpuSeconds(pid_t pid)
{
    clockid_t clock;
    timespec used {};
    // Fails, for example, for a pid that does not exist.
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
        return std::nullopt;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}
