#pragma once

// A file descriptor that another thread can make readable, so that a thread
// blocked in poll() wakes up (an eventfd).
class PollWakeup
{
public:
    PollWakeup();
    ~PollWakeup();
    PollWakeup(const PollWakeup &) = delete;
    PollWakeup &operator=(const PollWakeup &) = delete;

    int fd() const { return m_fd; }
    // Makes fd() readable until clear(); any thread.
    void signal();
    void clear();

private:
    int m_fd;
};
