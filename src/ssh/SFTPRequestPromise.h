#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

// The promise behind one SFTP request's future, ended exactly once: by the
// worker with the request's outcome, or, the moment the caller cancels the
// future, by the thread that sees the cancel (SFTPConnection's), so that a
// caller never waits for the server to notice. What the request still has
// to do on the server (answers in flight, a temporary to remove) goes on
// behind, on the worker. Shared by the worker's operation and the watcher of
// the future; any thread.
template<typename T>
class SFTPRequestPromise
{
public:
    SFTPRequestPromise() { m_promise.start(); }
    SFTPRequestPromise(const SFTPRequestPromise &) = delete;
    SFTPRequestPromise &operator=(const SFTPRequestPromise &) = delete;

    QFuture<T> future() { return m_promise.future(); }
    bool isCancelled() const { return m_promise.isCanceled(); }
    // Gives up as the caller would; endIfCancelled() then ends the future.
    void cancel() { m_promise.future().cancel(); }

    // Ends a cancelled future at once; nothing when it is not cancelled or
    // has ended already.
    void endIfCancelled()
    {
        if (isCancelled() && take())
            m_promise.finish();
    }

    // Ends the future with the outcome, unless it ended already (cancelled).
    template<typename Value>
    void succeed(Value &&value)
    {
        if (!take())
            return;
        if constexpr (!std::is_void_v<T>)
            m_promise.addResult(std::forward<Value>(value));
        m_promise.finish();
    }
    void fail(std::exception_ptr error)
    {
        if (!take())
            return;
        m_promise.setException(std::move(error));
        m_promise.finish();
    }
    // Ends it cancelled, unless it ended already.
    void endCancelled()
    {
        cancel();
        endIfCancelled();
    }

private:
    // Whether this caller is the one that ends the future. Only that one
    // touches the promise's result and end, so that two threads never end
    // it (and run its continuations) at once.
    bool take()
    {
        std::lock_guard lock(m_mutex);
        return !std::exchange(m_ended, true);
    }

    std::mutex m_mutex;
    bool m_ended = false;
    QPromise<T> m_promise;
};
