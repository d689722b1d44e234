#pragma once

#include "ssh/HostKeyQuestionWithdrawal.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include <memory>

// A first-contact handler for a connection's worker thread that puts the
// question to `asker` (a main-thread object with
// `QFuture<HostKeyTrustDecision> requestTrust(context, fingerprint)`) on the
// main thread, and rejects it when the asker is gone by then. A question the
// connection withdraws is cancelled at the asker (HostKeyQuestionWithdrawal).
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
                QFuture<HostKeyTrustDecision> asked = asker->requestTrust(context, fingerprint);
                // A connection that gives the question up cancels its answer:
                // the asker hears of it through its own.
                HostKeyQuestionWithdrawal::onWithdrawn(relay->future(), asker.data(),
                                                       [asked]() mutable { asked.cancel(); });
                asked.then([relay](HostKeyTrustDecision decision) {
                    relay->addResult(decision);
                    relay->finish();
                });
            },
            Qt::QueuedConnection);
        return answer;
    };
}
