#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

// How a future ended, waited for in a local event loop (so that queued
// callbacks on the main thread are delivered as soon as they are posted).
template<typename T>
struct FutureOutcome
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool finished = false;
    bool cancelled = false;
    std::optional<Value> value;
    std::exception_ptr error;

    bool succeeded() const { return value.has_value(); }

    // The error as E, or null when it is something else or there is none.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    QString errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
        return QStringLiteral("unknown error");
    }
};

template<typename T>
FutureOutcome<T> awaitFuture(QFuture<T> future, int timeoutMs = 60000)
{
    FutureOutcome<T> outcome;
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    outcome.finished = future.isFinished();
    if (!outcome.finished)
        return outcome;
    try {
        // Rethrows a stored exception; a future that failed also counts as
        // cancelled in Qt, so the exception is looked at first.
        future.waitForFinished();
        if (future.isCanceled()) {
            outcome.cancelled = true;
        } else if constexpr (std::is_void_v<T>) {
            outcome.value = std::monostate{};
        } else {
            outcome.value = future.result();
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}
