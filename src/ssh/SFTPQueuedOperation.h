#pragma once

#include "ssh/SFTPCancelled.h"
#include "ssh/SFTPOperation.h"
#include "ssh/SFTPRequestPromise.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// An SFTP operation whose outcome is a future. Its step function is called
// until it returns a value; SFTPCancelled ends it cancelled, any other
// exception becomes the future's error. The step function (and whatever it
// holds: open files, a half-written local file) is released before a result
// or an error is reported, so the caller never sees one before the clean-up.
// A future that its caller cancelled has ended already (see
// SFTPRequestPromise); the steps still to come only clean up.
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
        , m_promise(std::make_shared<SFTPRequestPromise<T>>())
    {
    }

    // Also for whoever ends the future when its caller cancels it.
    const std::shared_ptr<SFTPRequestPromise<T>> &promise() const { return m_promise; }

    bool step(SFTPWorker &worker) override
    {
        const CancellationCheck check = [this] {
            if (m_promise->isCancelled())
                throw SFTPCancelled();
        };
        std::optional<Value> value;
        std::exception_ptr failure;
        try {
            check();
            value = m_step(worker, check);
            if (!value)
                return false;
        } catch (const SFTPCancelled &) {
        } catch (...) {
            failure = std::current_exception();
        }
        m_step = nullptr;
        if (failure)
            m_promise->fail(failure);
        else if (value)
            m_promise->succeed(std::move(*value));
        else
            m_promise->endCancelled();
        return true;
    }

    bool isCancelled() const override { return m_promise->isCancelled(); }
    void cancel() override { m_promise->cancel(); }

private:
    Step m_step;
    std::shared_ptr<SFTPRequestPromise<T>> m_promise;
};
