/*
 * Waiting brackets one blocking request. Its constructor calls begin, which counts the wait and
 * moves the deadline to now plus the time-out; its destructor calls end, which clears the deadline
 * once the count is back to zero. The watching thread sleeps until the deadline or a change.
 */
#include "ssh/SFTPRequestDeadline.h"

#include "ssh/SSHCancellation.h"

#include <utility>

SFTPRequestDeadline::Waiting::Waiting(SFTPRequestDeadline &deadline)
    : m_deadline(&deadline)
{
    m_deadline->begin();
}

SFTPRequestDeadline::Waiting::Waiting(Waiting &&other) noexcept
    : m_deadline(std::exchange(other.m_deadline, nullptr))
{
}

SFTPRequestDeadline::Waiting::~Waiting()
{
    if (m_deadline)
        m_deadline->end();
}

SFTPRequestDeadline::SFTPRequestDeadline(std::shared_ptr<SSHCancellation> cancellation,
                                         std::chrono::steady_clock::duration timeout)
    : m_cancellation(std::move(cancellation))
    , m_timeout(timeout)
    , m_thread([this] { watch(); })
{
}

SFTPRequestDeadline::~SFTPRequestDeadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SFTPRequestDeadline::begin()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_waiting;
        m_due = std::chrono::steady_clock::now() + m_timeout;
    }
    m_changed.notify_all();
}

void SFTPRequestDeadline::end()
{
    std::lock_guard lock(m_mutex);
    if (--m_waiting == 0)
        m_due.reset();
}

void SFTPRequestDeadline::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_due) {
            m_changed.wait(lock);
            continue;
        }
        const auto due = *m_due;
        // A wake before the time, a deadline moved by a newer begin, or a stop starts the loop
        // over instead of cutting off.
        if (m_changed.wait_until(lock, due) != std::cv_status::timeout || m_due != due || m_stopping)
            continue;
        m_due.reset();
        m_cutOff = true;
        // Cancelling without the lock keeps begin and end from blocking meanwhile.
        lock.unlock();
        m_cancellation->cancel();
        lock.lock();
    }
}
