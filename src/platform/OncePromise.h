#pragma once

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// A promise that the first of its outcomes ends: an answer from the thread
// that works on it, or a time-out on the thread that waits for it. Later
// outcomes are dropped, so that two threads never end it (and run its
// continuations) at once. Shared by those threads; any thread.
template<typename T>
class OncePromise
{
public:
    OncePromise() { m_promise.start(); }
    OncePromise(const OncePromise &) = delete;
    OncePromise &operator=(const OncePromise &) = delete;

    QFuture<T> future() const { return m_promise.future(); }

    // For T void, with no value.
    template<typename... Value>
    void succeed(Value &&...value)
    {
        if (!take())
            return;
        (m_promise.addResult(std::forward<Value>(value)), ...);
        m_promise.finish();
    }

    // False when it had ended already.
    bool fail(std::exception_ptr error)
    {
        if (!take())
            return false;
        m_promise.setException(std::move(error));
        m_promise.finish();
        return true;
    }

    // Ends it with no outcome, as a future cancelled by its caller ends.
    void abandon()
    {
        if (take())
            m_promise.finish();
    }

    // Fails the promise with `error` once `time` has passed, unless it ended
    // first; then calls `late`, on this thread. The time is a timer of the
    // calling thread, which must run an event loop.
    static void failAfter(const std::shared_ptr<OncePromise> &promise, std::chrono::milliseconds time,
                          std::exception_ptr error, std::function<void()> late = {})
    {
        QTimer::singleShot(time, [promise, error = std::move(error), late = std::move(late)] {
            if (promise->fail(error) && late)
                late();
        });
    }

private:
    // Whether this caller is the one that ends the promise.
    bool take()
    {
        std::lock_guard lock(m_mutex);
        return !std::exchange(m_ended, true);
    }

    std::mutex m_mutex;
    bool m_ended = false;
    QPromise<T> m_promise;
};
