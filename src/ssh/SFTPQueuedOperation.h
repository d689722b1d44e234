#pragma once

#include "ssh/SFTPCancelled.h"
#include "ssh/SFTPOperation.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

// An SFTP operation whose outcome is a future. Its step function is called
// until it returns a value; SFTPCancelled ends it cancelled, any other
// exception becomes the future's error. The step function (and whatever it
// holds: open files, a half-written local file) is released before the
// future finishes, so the caller never sees a result before the clean-up.
template<typename T>
class SFTPQueuedOperation final : public SFTPOperation
{
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    // Throws SFTPCancelled once the caller has cancelled the future.
    using CancellationCheck = std::function<void()>;
    using Step = std::function<std::optional<Value>(SFTPWorker &worker, const CancellationCheck &check)>;

    explicit SFTPQueuedOperation(Step step)
        : m_step(std::move(step))
    {
        m_promise.start();
    }

    QFuture<T> future() { return m_promise.future(); }

    bool step(SFTPWorker &worker) override
    {
        const CancellationCheck check = [this] {
            if (m_promise.isCanceled())
                throw SFTPCancelled();
        };
        std::exception_ptr failure;
        try {
            check();
            auto value = m_step(worker, check);
            if (!value)
                return false;
            if constexpr (!std::is_void_v<T>)
                m_promise.addResult(std::move(*value));
        } catch (const SFTPCancelled &) {
            m_promise.future().cancel();
        } catch (...) {
            failure = std::current_exception();
        }
        m_step = nullptr;
        if (failure)
            m_promise.setException(failure);
        m_promise.finish();
        return true;
    }

    bool isCancelled() const override { return m_promise.isCanceled(); }
    void cancel() override { m_promise.future().cancel(); }

private:
    Step m_step;
    QPromise<T> m_promise;
};
