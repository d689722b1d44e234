#pragma once

#include "ssh/SFTPCancelled.h"

#include <QFuture>
#include <QFutureWatcher>

#include <QCoroSignal>
#include <QCoroTask>

#include <type_traits>

// Awaits a future of the SFTP connection on the calling (main) thread:
// yields its value, rethrows its failure, and throws SFTPCancelled when it
// ended cancelled (the connection was closed under it, or its awaiter
// cancelled it).
template<typename T>
QCoro::Task<T> awaitedFuture(QFuture<T> future)
{
    // Waits for the end, also of a future that was cancelled but still
    // runs: blocking on it could deadlock with a progress report that the
    // worker hands to this thread.
    if (!future.isFinished()) {
        // Resumed from inside the watcher's signal: the watcher may only go
        // once that emission is over.
        auto *watcher = new QFutureWatcher<T>();
        watcher->setFuture(future);
        co_await qCoro(watcher, &QFutureWatcherBase::finished);
        watcher->deleteLater();
    }
    // Rethrows the future's failure.
    future.waitForFinished();
    if (future.isCanceled())
        throw SFTPCancelled();
    if constexpr (!std::is_void_v<T>)
        co_return future.result();
}
