#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program, naming what hung, when work that should finish at
// once has gone `limit` without a kick(): a hang fails the suite there and
// then, instead of holding it until the test program's own time-out. The
// limit is far beyond the work's time even under the sanitizers; it guards
// against hangs and says nothing about speed.
class HangWatchdog
{
public:
    static constexpr std::chrono::seconds defaultLimit{60};

    explicit HangWatchdog(std::string what, std::chrono::seconds limit = defaultLimit);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

    // The work goes on: the limit counts again from now.
    void kick();

private:
    void watch();

    const std::string m_what;
    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_finished = false;
    std::thread m_thread;
};
