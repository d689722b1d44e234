#include "ssh/HostKeyQuestionWithdrawal.h"

#include <QFutureWatcher>

namespace HostKeyQuestionWithdrawal {

void onWithdrawn(const QFuture<HostKeyTrustDecision> &answer, QObject *context, std::function<void()> withdraw)
{
    // A cancel without a finish (the connection gave the question up) is
    // told only to a watcher; continuations wait for the finish.
    auto *watcher = new QFutureWatcher<HostKeyTrustDecision>(context);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, context, [watcher, withdraw = std::move(withdraw)] {
        watcher->deleteLater();
        withdraw();
    });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(answer);
}

} // namespace HostKeyQuestionWithdrawal
