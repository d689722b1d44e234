#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SSHCancellation;

// Bounds the waits of one SFTP session's libssh requests, which libssh
// leaves unbounded (its SFTP reads wait again after each of its own
// time-outs): a thread of the session's own cuts the session off, by
// cancelling its cancellation (which shuts its sockets, so that the blocked
// call returns at once, failed), once a request has waited for its answer
// longer than the time-out, and remembers that it did, so that the failure
// can say that the SFTP service stopped answering. The session is then of
// no more use.
class SFTPRequestDeadline
{
public:
    // While one lives (on the session's thread), a request waits for its
    // answer; nested ones share the newest deadline.
    class Waiting
    {
    public:
        explicit Waiting(SFTPRequestDeadline &deadline);
        Waiting(Waiting &&other) noexcept;
        ~Waiting();
        Waiting(const Waiting &) = delete;
        Waiting &operator=(const Waiting &) = delete;
        Waiting &operator=(Waiting &&) = delete;

    private:
        SFTPRequestDeadline *m_deadline;
    };

    SFTPRequestDeadline(std::shared_ptr<SSHCancellation> cancellation, std::chrono::steady_clock::duration timeout);
    // Stops the watching thread.
    ~SFTPRequestDeadline();
    SFTPRequestDeadline(const SFTPRequestDeadline &) = delete;
    SFTPRequestDeadline &operator=(const SFTPRequestDeadline &) = delete;

    // Whether a request's wait ran past the time-out and cut the session off.
    bool hasCutOff() const { return m_cutOff; }

private:
    void begin();
    void end();
    void watch();

    const std::shared_ptr<SSHCancellation> m_cancellation;
    const std::chrono::steady_clock::duration m_timeout;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    std::optional<std::chrono::steady_clock::time_point> m_due;
    bool m_stopping = false;
    std::atomic<bool> m_cutOff = false;
    std::thread m_thread;
};
