#include "support/ManualScheduler.h"

#include <algorithm>

std::unique_ptr<QObject> ManualScheduler::schedule(std::chrono::milliseconds delay, bool repeating,
                                                   std::function<void()> action)
{
    auto handle = std::make_unique<QObject>();
    m_lastDelay = delay;
    m_timers.push_back(std::make_shared<Timer>(Timer{m_now + delay, delay, repeating, std::move(action), handle.get()}));
    return handle;
}

void ManualScheduler::advance(std::chrono::milliseconds duration)
{
    const std::chrono::milliseconds end = m_now + duration;
    while (const std::shared_ptr<Timer> timer = nextDue(end)) {
        m_now = timer->due;
        if (timer->repeating)
            timer->due += timer->interval;
        else
            timer->handle = nullptr;
        const std::function<void()> action = timer->action;
        action();
    }
    m_now = end;
}

int ManualScheduler::pendingCount()
{
    std::erase_if(m_timers, [](const auto &timer) { return !timer->handle; });
    return int(m_timers.size());
}

std::shared_ptr<ManualScheduler::Timer> ManualScheduler::nextDue(std::chrono::milliseconds end)
{
    std::erase_if(m_timers, [](const auto &timer) { return !timer->handle; });
    std::shared_ptr<Timer> next;
    for (const auto &timer : m_timers) {
        if (timer->due <= end && (!next || timer->due < next->due))
            next = timer;
    }
    return next;
}
