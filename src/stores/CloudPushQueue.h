#pragma once

#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <functional>

// Applies pushes to the cloud store in the order they were made, so that an
// older snapshot never overwrites a newer one. Queued pushes run one at a
// time on a low-priority thread of the queue's own; a push run at once on the
// calling thread supersedes every earlier push that has not run yet, which is
// then dropped. Destroying the queue waits for the push in flight.
class CloudPushQueue
{
public:
    CloudPushQueue();

    void enqueue(std::function<void()> push);
    void runNow(const std::function<void()> &push);
    // Other work on the queue's thread (a synchronise before a pull), after
    // the pushes queued so far; never dropped.
    void post(std::function<void()> work);

private:
    void apply(quint64 ticket, const std::function<void()> &push);

    std::atomic<quint64> m_issued{0};
    // Held while a push runs; guards m_applied.
    QMutex m_mutex;
    quint64 m_applied = 0;
    // Declared last so that it is destroyed first: its destructor waits for
    // the queued pushes while the members above still exist.
    QThreadPool m_pool;
};
