#pragma once

#include <QString>

// Where a forward whose SSH connection dropped stands in bringing it back:
// why the connection ended, how many attempts have failed so far out of how
// many it makes, and the latest attempt's failure once one has failed.
struct LocalPortForwardReconnectStatus
{
    int failedAttempts = 0;
    int attemptLimit = 0;
    QString dropReason;
    // Empty while no attempt has failed.
    QString lastFailure;

    bool operator==(const LocalPortForwardReconnectStatus &) const = default;
};
