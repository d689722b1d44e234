/*
 * The constructor starts a probe of the secret service on the global thread pool and hands the
 * future to continueInContext with this object as the context. The finding becomes advice text,
 * and adviceChanged is emitted only when that text differs from the current one.
 */
#include "app/KeyringCheck.h"

#include "platform/ContextContinuation.h"
#include "secrets/KeyringAdvice.h"
#include "platform/SecretServiceProbe.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace {

QFuture<SecretServiceProbe::Finding> probeAsync()
{
    // The promise lives in a shared_ptr because the pool's task outlives probeAsync and must still
    // be able to fill in the result. The returned future shares the promise's state.
    auto promise = std::make_shared<QPromise<SecretServiceProbe::Finding>>();
    QFuture<SecretServiceProbe::Finding> future = promise->future();
    // start() is called before the task is queued, so the future counts as running from the moment
    // it is returned.
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
        promise->addResult(SecretServiceProbe::check());
        promise->finish();
    });
    return future;
}

} // namespace

KeyringCheck::KeyringCheck(QObject *parent)
    : QObject(parent)
{
    continueInContext(probeAsync(), this, [this](const QFuture<SecretServiceProbe::Finding> &finding) {
        const QString advice = KeyringAdvice::text(finding.result());
        // A ready keyring whose advice is empty leaves the advice as it started, and no signal is
        // emitted.
        if (advice == m_advice)
            return;
        m_advice = advice;
        Q_EMIT adviceChanged();
    });
}
