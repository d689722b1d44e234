/*
 * Supplies the real scheduler: each call makes a started QTimer and hands its ownership to the
 * caller.
 */
#include "common/TerminalRepeatScheduler.h"

#include <QTimer>

namespace {

class EventLoopScheduler final : public TerminalRepeatScheduler
{
public:
    std::unique_ptr<QObject> schedule(std::chrono::milliseconds delay, bool repeating,
                                      std::function<void()> action) override
    {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(!repeating);
        timer->setInterval(delay);
        // The timer is the connection's context, so destroying the handle also ends the connection
        // and stops the action.
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(action));
        timer->start();
        return timer;
    }
};

} // namespace

TerminalRepeatScheduler &TerminalRepeatScheduler::eventLoop()
{
    // One shared instance, made at first use.
    static EventLoopScheduler scheduler;
    return scheduler;
}
