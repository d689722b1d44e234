/*
 * A mutex-guarded mailbox between the main thread and a connection's worker. The main-thread calls
 * add to m_pending and signal the PollWakeup. The worker's take() clears the wakeup and swaps out
 * everything pending at once. Flags that the worker sets are read from other threads under the
 * same mutex. A stop before enterInteractivePhase() cancels blocked calls through SSHCancellation;
 * after it, a stop only wakes the worker.
 */
#include "ssh/SSHConnectionControl.h"

#include "ssh/SSHCancellation.h"

SSHConnectionControl::SSHConnectionControl(std::shared_ptr<SSHCancellation> cancellation)
    : m_cancellation(std::move(cancellation))
{
}

void SSHConnectionControl::send(const QByteArray &bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // Empty input is dropped, so it causes no write and no wakeup.
        if (!m_shellInputOpen || bytes.isEmpty())
            return;
        m_pending.writes.append(bytes);
    }
    // Signalled outside the lock, so the woken worker does not wait on the mutex.
    m_wakeup.signal();
}

void SSHConnectionControl::resize(int cols, int rows)
{
    if (cols <= 0 || rows <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_size = QSize(cols, rows);
        // Only the first resize since the last take records a position; later ones only change
        // m_size. For example, writes "a" and "b", a resize, write "c", then another resize give
        // 2, and the newest size.
        if (!m_pending.resizedAfterWrites)
            m_pending.resizedAfterWrites = m_pending.writes.size();
    }
    m_wakeup.signal();
}

void SSHConnectionControl::requestStop()
{
    bool interactive = false;
    {
        std::lock_guard lock(m_mutex);
        m_pending.stopRequested = true;
        // Read under the same lock as the stop flag, which enterInteractivePhase() reads. Either
        // the worker sees the stop and stays non-interactive, or this call sees interactive and
        // leaves closing to the worker.
        interactive = m_interactive;
    }
    if (!interactive)
        m_cancellation->cancel();
    m_wakeup.signal();
}

bool SSHConnectionControl::enterInteractivePhase()
{
    std::lock_guard lock(m_mutex);
    m_interactive = !m_pending.stopRequested;
    return m_interactive;
}

void SSHConnectionControl::setShellInputOpen(bool open)
{
    std::lock_guard lock(m_mutex);
    m_shellInputOpen = open;
}

void SSHConnectionControl::setHasTerminal(bool hasTerminal)
{
    std::lock_guard lock(m_mutex);
    m_hasTerminal = hasTerminal;
}

bool SSHConnectionControl::hasTerminal() const
{
    std::lock_guard lock(m_mutex);
    return m_hasTerminal;
}

void SSHConnectionControl::setStartedNewShell(bool startedNewShell)
{
    std::lock_guard lock(m_mutex);
    m_startedNewShell = startedNewShell;
}

bool SSHConnectionControl::startedNewShell() const
{
    std::lock_guard lock(m_mutex);
    return m_startedNewShell;
}

std::optional<QSize> SSHConnectionControl::size() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

void SSHConnectionControl::setSize(QSize size)
{
    std::lock_guard lock(m_mutex);
    m_size = size;
}

SSHConnectionControl::Pending SSHConnectionControl::take()
{
    // Cleared before the lock is taken. A signal that comes between the clear and the lock has its
    // data in this take, so nothing waits for a wakeup that was erased.
    m_wakeup.clear();
    std::lock_guard lock(m_mutex);
    // The stop flag is carried into the fresh Pending, so every later take still reports the stop.
    return std::exchange(m_pending, Pending{{}, std::nullopt, m_pending.stopRequested});
}
