#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>

#include <functional>

// The turns of the main thread's event loop while this lives: each from the
// loop waking up to its being ready to wait again, as the event dispatcher
// reports them (Qt's own dispatcher, QT_NO_GLIB=1, reports both). A turn
// that finds more work posted goes on without waiting and counts as one.
class MainThreadTurns
{
public:
    MainThreadTurns();
    ~MainThreadTurns();
    MainThreadTurns(const MainThreadTurns &) = delete;
    MainThreadTurns &operator=(const MainThreadTurns &) = delete;

    qsizetype count() const { return m_turnsNs.size(); }
    double longestMs() const;
    // The turn that `percent` of the turns are no longer than.
    double percentileMs(double percent) const;
    qsizetype countLongerThan(double ms) const;
    // The main thread's own CPU time in its longest turn: well below the
    // turn's length when the thread waited for a core on a loaded machine
    // rather than worked.
    double cpuOfLongestMs() const;

    // Runs the main thread's event loop until `work`, on a thread of its
    // own, has ended. The loop waits while it has nothing to do, so it takes
    // no core from the work.
    static void runBeside(const std::function<void()> &work);

private:
    QElapsedTimer m_turn;
    qint64 m_turnCpuStartNs = 0;
    QList<qint64> m_turnsNs;
    QList<qint64> m_turnsCpuNs;
    QMetaObject::Connection m_awake;
    QMetaObject::Connection m_aboutToBlock;
};
