#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>

class QQmlApplicationEngine;
class QQuickWindow;

// Measures one start of the program for bench/startup_bench.sh: the time from
// the moment the program was started until its window's first frame is
// swapped, then the resident memory once the program has been idle for a
// while; prints both on one line and quits. It is made only when
// OTTAVEL_STARTUP_PROBE holds the start moment (nanoseconds since the epoch,
// as `date +%s%N` prints it), so a normal start never has one. The bare Qt
// Quick window the bench compares against uses the same probe.
class StartupProbe : public QObject
{
    Q_OBJECT

public:
    // Watches the engine's first window when the environment asks for a
    // probe; otherwise does nothing.
    static void watchIfRequested(QQmlApplicationEngine &engine);

private:
    StartupProbe(std::chrono::nanoseconds started, QQuickWindow *window);

    void frameSwapped();
    void report();

    const std::chrono::nanoseconds m_started;
    // Written once by whichever thread swaps the first frame.
    std::atomic_flag m_hasFrame;
    std::chrono::nanoseconds m_firstFrame{};
    QTimer m_idle;
};
