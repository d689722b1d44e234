#pragma once

#include "ssh/PollWakeup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

// Stops the blocking work of one connection from another thread. Shared
// (std::shared_ptr) by the connection's threads and by anything that must
// wake them, such as a resolver's result or a finished transfer step.
//
// Cancelling wakes every waiter (waitUntil) and every poller (wakeupFd), and
// shuts down the sockets registered here, so that a libssh call blocked on
// one of them returns at once instead of after its time-out.
class SSHCancellation
{
public:
    SSHCancellation() = default;
    SSHCancellation(const SSHCancellation &) = delete;
    SSHCancellation &operator=(const SSHCancellation &) = delete;

    // Any thread; idempotent.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Throws SSHConnectionError::NotConnected once cancelled.
    void throwIfCancelled() const;
    // Readable once cancelled.
    int wakeupFd() const { return m_wakeup.fd(); }

    // A socket registered here is shut down on cancel (at once when already
    // cancelled). Unregister before closing it.
    void registerSocket(int fd);
    void unregisterSocket(int fd);

    // Blocks until ready() holds, the deadline passes or the cancellation is
    // cancelled; returns ready(). Whoever changes what ready() reads calls
    // notify() afterwards, holding none of its own locks (ready() runs under
    // this object's lock).
    bool waitUntil(const std::function<bool()> &ready,
                   std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    void notify();

private:
    std::atomic<bool> m_cancelled = false;
    PollWakeup m_wakeup;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<int> m_sockets;
};
