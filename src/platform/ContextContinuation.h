#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <memory>
#include <type_traits>

#include <utility>

// Calls `function` with `future` once the future has ended, on `context`'s
// thread, which is the calling thread, and never once `context` has gone.
//
// For a future that another thread ends, QFuture::then(context, ...) does
// not keep that promise: the ending thread looks whether the context is
// still there and then posts to it, while the context's own thread may be
// deleting it in between. A watcher, a child of the context, is told of the
// end under the future's own lock, which the watcher's destruction takes as
// well, so the news either reaches it before it goes or not at all.
template<typename T, typename Function>
void continueInContext(const QFuture<T> &future, QObject *context, Function function)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, function = std::move(function)]() mutable {
                         // Goes once this emission is over.
                         watcher->deleteLater();
                         function(watcher->future());
                     });
    watcher->setFuture(future);
}

// The same, for a continuation whose end is awaited in turn: the future
// returned ends with what `function` returns, or is cancelled when
// `context` goes first.
template<typename T, typename Function>
auto continuedInContext(const QFuture<T> &future, QObject *context, Function function)
{
    using Result = std::invoke_result_t<Function &, const QFuture<T> &>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> continued = promise->future();
    continueInContext(future, context,
                      [promise, function = std::move(function)](const QFuture<T> &ended) mutable {
                          // Passed on as cancelled: the promise, unfinished,
                          // cancels its future as it goes.
                          if (ended.isCanceled())
                              return;
                          if constexpr (std::is_void_v<Result>)
                              function(ended);
                          else
                              promise->addResult(function(ended));
                          promise->finish();
                      });
    return continued;
}
