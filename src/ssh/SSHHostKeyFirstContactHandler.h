#pragma once

#include "ssh/HostKeyTrustDecision.h"
#include "ssh/SSHHostKeyPromptContext.h"

#include <QFuture>
#include <QString>

#include <functional>

// Asked when a hop presents a host key that is not pinned yet. Called on a
// connection's worker thread; it must not block: it hands the question to the
// main thread and returns a future that the person's answer completes. The
// connection waits for it without a time limit (a cancelled future counts as
// a rejection).
using SSHHostKeyFirstContactHandler =
    std::function<QFuture<HostKeyTrustDecision>(const SSHHostKeyPromptContext &context, const QString &fingerprint)>;
