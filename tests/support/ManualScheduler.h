#pragma once

#include "common/TerminalRepeatScheduler.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

// Time that moves only when the test says so: timers fire, in order of their
// due times, while advance() runs.
class ManualScheduler : public TerminalRepeatScheduler
{
public:
    std::unique_ptr<QObject> schedule(std::chrono::milliseconds delay, bool repeating,
                                      std::function<void()> action) override;

    void advance(std::chrono::milliseconds duration);
    // Timers that are still due to fire.
    int pendingCount();
    // The delay the most recently scheduled pending timer was set with.
    std::chrono::milliseconds lastScheduledDelay() const { return m_lastDelay; }

private:
    struct Timer
    {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> action;
        QPointer<QObject> handle;
    };

    std::shared_ptr<Timer> nextDue(std::chrono::milliseconds end);

    std::chrono::milliseconds m_now{0};
    std::chrono::milliseconds m_lastDelay{0};
    std::vector<std::shared_ptr<Timer>> m_timers;
};
