#pragma once

#include <QList>
#include <QProcess>
#include <QStringList>

#include <optional>

#include <sys/types.h>

// The traffic of the tunnel benchmarks, moved by ottavel_bench_traffic in
// processes of its own: a server process with a sink, a source and an echo
// (its ports are the targets of the forwards), and a client process per
// transfer, pointed at a forward's local port. So the bench's own reading
// and writing neither runs in the process that carries the forward nor caps
// it; both move up to 1 MiB per call.
class BenchTraffic
{
public:
    explicit BenchTraffic(qsizetype bytes);
    // Ends the server.
    ~BenchTraffic();
    BenchTraffic(const BenchTraffic &) = delete;
    BenchTraffic &operator=(const BenchTraffic &) = delete;

    // False when the server did not come up.
    bool start();
    qsizetype bytes() const { return m_bytes; }
    // The sink, the source and the echo, in this order.
    QList<int> targets() const { return m_targets; }

    // Seconds from connecting to `port` until a sink behind it has all the
    // bytes; none when it failed.
    std::optional<double> upload(int port) const;
    // Seconds from connecting to `port` until the last byte of a source
    // behind it has come; none when it failed or bytes were missing.
    std::optional<double> download(int port) const;
    // Mean microseconds of one 64-byte message to an echo behind `port` and
    // back, `messages` of them one after the other.
    std::optional<double> roundTripMicroseconds(int port, int messages) const;

private:
    // Runs the client program with `arguments`; the number it printed.
    std::optional<double> runClient(const QStringList &arguments) const;

    qsizetype m_bytes;
    QProcess m_server;
    QList<int> m_targets;
};

// CPU-seconds that process `pid` (all its threads) has used so far; none
// when it cannot be read.
std::optional<double> processCpuSeconds(pid_t pid);
