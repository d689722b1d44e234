#pragma once

#include <QString>

// Where a forward whose SSH connection dropped stands in bringing it back:
// how many attempts have failed so far out of how many it makes, and the
// latest reason it has no connection: why the connection ended while no
// attempt has failed yet, the last attempt's failure after that.
struct LocalPortForwardReconnectStatus
{
    int failedAttempts = 0;
    int attemptLimit = 0;
    QString reason;

    bool operator==(const LocalPortForwardReconnectStatus &) const = default;
};
