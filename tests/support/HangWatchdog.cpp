/*
 * A watcher thread sleeps until the deadline, which kick() moves forward under the shared mutex.
 * If the deadline passes unmoved, the thread reports the hang and ends the process. The destructor
 * sets the finished flag under that mutex, wakes the thread and joins it.
 */
#include "support/HangWatchdog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

HangWatchdog::HangWatchdog(std::string what, std::chrono::seconds limit)
    : m_what(std::move(what))
    , m_limit(limit)
    , m_deadline(std::chrono::steady_clock::now() + limit)
    , m_thread(&HangWatchdog::watch, this)
{
}

HangWatchdog::~HangWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void HangWatchdog::kick()
{
    std::lock_guard lock(m_mutex);
    m_deadline = std::chrono::steady_clock::now() + m_limit;
}

void HangWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_finished) {
        if (m_wake.wait_until(lock, m_deadline, [this] { return m_finished; }))
            return;
        // If kick() moved the deadline while the wait ran, the loop waits again toward the new
        // deadline.
        if (std::chrono::steady_clock::now() < m_deadline)
            continue;
        // The hung work holds the main thread: nothing else can report it.
        std::fprintf(stderr, "HANG: %s made no progress for %lld s\n", m_what.c_str(),
                     static_cast<long long>(m_limit.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}
