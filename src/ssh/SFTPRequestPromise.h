#pragma once

#include "platform/OncePromise.h"

#include <QFuture>

#include <exception>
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
    SFTPRequestPromise() = default;
    SFTPRequestPromise(const SFTPRequestPromise &) = delete;
    SFTPRequestPromise &operator=(const SFTPRequestPromise &) = delete;

    QFuture<T> future() { return m_promise.future(); }
    bool isCancelled() const { return m_promise.future().isCanceled(); }
    // Gives up as the caller would; endIfCancelled() then ends the future.
    void cancel() { m_promise.future().cancel(); }

    // Ends a cancelled future at once; nothing when it is not cancelled or
    // has ended already.
    void endIfCancelled()
    {
        if (isCancelled())
            m_promise.abandon();
    }

    // Ends the future with the outcome, unless it ended already (cancelled).
    template<typename Value>
    void succeed([[maybe_unused]] Value &&value)
    {
        if constexpr (std::is_void_v<T>)
            m_promise.succeed();
        else
            m_promise.succeed(std::forward<Value>(value));
    }
    void fail(std::exception_ptr error) { m_promise.fail(std::move(error)); }
    // Ends it cancelled, unless it ended already.
    void endCancelled()
    {
        cancel();
        endIfCancelled();
    }

private:
    OncePromise<T> m_promise;
};
