#pragma once

#include "support/FutureOutcome.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <memory>

// A coroutine's outcome as a future, so that tests wait for it with a
// time-out (QCoro::waitFor has none).
template<typename T>
QFuture<T> taskFuture(QCoro::Task<T> task)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    [](QCoro::Task<T> running, std::shared_ptr<QPromise<T>> promise) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await running;
            else
                promise->addResult(co_await running);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }(std::move(task), promise);
    return future;
}

template<typename T>
FutureOutcome<T> awaitTask(QCoro::Task<T> task, int timeoutMs = 60000)
{
    return awaitFuture(taskFuture(std::move(task)), timeoutMs);
}
