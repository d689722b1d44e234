#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Long enough for the start-up's deferred work (stores read, timers that fire
// once) to be done, so that the memory measured is the idle program's.
constexpr auto idleWait = 2s;

std::chrono::nanoseconds sinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
}

// VmRSS from /proc/self/status, in KiB; -1 where it cannot be read.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A file of /proc has no size, so it is read whole rather than by lines.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

void StartupProbe::watchIfRequested(QQmlApplicationEngine &engine)
{
    bool isNumber = false;
    const qint64 started = qEnvironmentVariable("OTTAVEL_STARTUP_PROBE").toLongLong(&isNumber);
    if (!isNumber || engine.rootObjects().isEmpty())
        return;
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()))
        new StartupProbe(std::chrono::nanoseconds(started), window);
}

StartupProbe::StartupProbe(std::chrono::nanoseconds started, QQuickWindow *window)
    : QObject(window)
    , m_started(started)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleWait);
    connect(&m_idle, &QTimer::timeout, this, &StartupProbe::report);
    // The threaded render loop swaps on its own thread. As the window's
    // child, the probe is destroyed after the window has stopped rendering,
    // so no swap ever reaches it once it has gone.
    connect(window, &QQuickWindow::frameSwapped, this, &StartupProbe::frameSwapped,
            Qt::DirectConnection);
}

void StartupProbe::frameSwapped()
{
    if (m_hasFrame.test_and_set())
        return;
    m_firstFrame = sinceEpoch() - m_started;
    QMetaObject::invokeMethod(&m_idle, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void StartupProbe::report()
{
    std::printf("startup-probe first-frame-us=%lld idle-rss-kib=%lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(m_firstFrame).count()),
                static_cast<long long>(residentKiB()));
    std::fflush(stdout);
    QCoreApplication::quit();
}
