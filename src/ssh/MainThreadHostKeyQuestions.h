#pragma once

#include "ssh/HostKeyTrustDecision.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"
#include "ssh/SSHHostKeyPromptContext.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <memory>

// A first-contact handler for a connection's thread that hands each
// question to `asker` on the main thread (its requestTrust, returning a
// QFuture<HostKeyTrustDecision>) and gives the connection the answer's
// future. Once the asker is gone, questions are rejected.
template<typename Asker>
SSHHostKeyFirstContactHandler mainThreadHostKeyQuestions(QPointer<Asker> asker)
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
