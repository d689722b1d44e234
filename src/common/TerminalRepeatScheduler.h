#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// Timers for held keys, behind an interface so tests can run time forward
// instead of waiting for it.
class TerminalRepeatScheduler
{
public:
    virtual ~TerminalRepeatScheduler() = default;

    // Runs `action` once after `delay`, or every `delay` when `repeating`,
    // until the returned handle is destroyed.
    virtual std::unique_ptr<QObject> schedule(std::chrono::milliseconds delay, bool repeating,
                                              std::function<void()> action) = 0;

    // Timers of the calling thread's event loop (the main thread's for keys).
    static TerminalRepeatScheduler &eventLoop();
};
