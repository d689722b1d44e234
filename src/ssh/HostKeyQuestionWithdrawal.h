#pragma once

#include "ssh/HostKeyTrustDecision.h"

#include <QFuture>

#include <functional>

class QObject;

// A host key question is withdrawn when its connection ends before the
// person answers (the server gives a connection only so long to sign in):
// the connection cancels the answer's future, and whoever shows the
// question must take it down.
namespace HostKeyQuestionWithdrawal {

// Calls `withdraw` on `context`'s thread once `answer` is cancelled while it
// waits; never once it has an answer, nor after `context` is gone.
void onWithdrawn(const QFuture<HostKeyTrustDecision> &answer, QObject *context, std::function<void()> withdraw);

} // namespace HostKeyQuestionWithdrawal
