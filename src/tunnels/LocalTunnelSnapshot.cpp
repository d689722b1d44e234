/*
 * Implements the tunnel order, the bind-host key two tunnels compete for, and the clearing of
 * per-connection failure fields when a tunnel's phase changes.
 */
#include "tunnels/LocalTunnelSnapshot.h"

#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "tunnels/OrderComparison.h"

bool LocalTunnelSnapshot::areInIncreasingOrder(const LocalTunnelSnapshot &a, const LocalTunnelSnapshot &b)
{
    return OrderComparison::isBefore({
        TextFolding::compareLocalizedCaseInsensitive(a.host.name, b.host.name),
        TextFolding::compareLocalizedCaseInsensitive(a.displayName, b.displayName),
        OrderComparison::compare(a.configuration.localPort, b.configuration.localPort),
        OrderComparison::compare(a.startedAt, b.startedAt),
        UuidText::toString(a.id).compare(UuidText::toString(b.id)),
    });
}

QString LocalTunnelSnapshot::bindHostKey(const LocalPortForwardConfiguration &configuration)
{
    // " LocalHost " gives "localhost"; the port is compared separately.
    return TextFolding::trimmed(configuration.localBindHost).toLower();
}

void LocalTunnelSnapshot::forgetConnectionFailures()
{
    lastConnectionError.reset();
    failedConnections = 0;
    lastConnectionFailureAt = {};
    isFailingConnections = false;
}
