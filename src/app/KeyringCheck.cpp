#include "app/KeyringCheck.h"

#include "secrets/KeyringAdvice.h"
#include "platform/SecretServiceProbe.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace {

QFuture<SecretServiceProbe::Finding> probeAsync()
{
    auto promise = std::make_shared<QPromise<SecretServiceProbe::Finding>>();
    QFuture<SecretServiceProbe::Finding> future = promise->future();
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
    QPointer self{this};
    probeAsync().then(this, [self](SecretServiceProbe::Finding finding) {
        if (!self)
            return;
        const QString advice = KeyringAdvice::text(finding);
        if (advice == self->m_advice)
            return;
        self->m_advice = advice;
        Q_EMIT self->adviceChanged();
    });
}
