/*
 * Cancelling sets the flag once and shuts down every registered socket under the mutex, then
 * signals the poll wake-up and notifies the waiters. The socket set and the waiters share that one
 * mutex, so a socket registered after cancelling is shut down at once.
 */
#include "ssh/SSHCancellation.h"

#include "ssh/SSHConnectionError.h"

#include <sys/socket.h>

void SSHCancellation::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        // exchange makes a second or later call return here, without shutting down or waking
        // anything again.
        if (m_cancelled.exchange(true))
            return;
        for (const int fd : m_sockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_wakeup.signal();
    m_changed.notify_all();
}

void SSHCancellation::throwIfCancelled() const
{
    if (isCancelled())
        throw SSHConnectionError(SSHConnectionError::Kind::NotConnected);
}

void SSHCancellation::registerSocket(int fd)
{
    std::lock_guard lock(m_mutex);
    m_sockets.insert(fd);
    if (m_cancelled)
        ::shutdown(fd, SHUT_RDWR);
}

void SSHCancellation::unregisterSocket(int fd)
{
    std::lock_guard lock(m_mutex);
    m_sockets.erase(fd);
}

bool SSHCancellation::waitUntil(const std::function<bool()> &ready,
                                std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::unique_lock lock(m_mutex);
    const auto done = [&] { return m_cancelled || ready(); };
    if (deadline)
        m_changed.wait_until(lock, *deadline, done);
    else
        m_changed.wait(lock, done);
    // Returns ready() rather than why the wait ended, so a cancel or a passed deadline gives false
    // unless ready() already holds.
    return ready();
}

void SSHCancellation::notify()
{
    // Taking the lock orders this after a waiter's check of ready(), so the
    // wake-up cannot fall between that check and the wait.
    { std::lock_guard lock(m_mutex); }
    m_changed.notify_all();
}
