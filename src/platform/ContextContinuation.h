#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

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
