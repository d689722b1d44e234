#pragma once

#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include <memory>

// A first-contact handler for a connection's worker thread that puts the
// question to `asker` (a main-thread object with
// `QFuture<HostKeyTrustDecision> requestTrust(context, fingerprint)`) on the
// main thread, and rejects it when the asker is gone by then.
template<typename Asker>
SSHHostKeyFirstContactHandler mainThreadHostKeyHandler(QPointer<Asker> asker)
{
    return [asker](const SSHHostKeyPromptContext &context, const QString &fingerprint) {
        auto relay = std::make_shared<QPromise<HostKeyTrustDecision>>();
        relay->start();
        QFuture<HostKeyTrustDecision> answer = relay->future();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [asker, context, fingerprint, relay] {
                if (!asker) {
                    relay->addResult(HostKeyTrustDecision::Reject);
                    relay->finish();
                    return;
                }
                asker->requestTrust(context, fingerprint).then([relay](HostKeyTrustDecision decision) {
                    relay->addResult(decision);
                    relay->finish();
                });
            },
            Qt::QueuedConnection);
        return answer;
    };
}
