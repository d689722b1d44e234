#pragma once

#include "records/Host.h"
#include "ssh/LocalPortForwardConfiguration.h"
#include "tunnels/LocalTunnelState.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The published state of one tunnel. A plain value; the tunnel model keeps
// one per tunnel, in the tunnel order.
struct LocalTunnelSnapshot
{
    // Kept when the tunnel is restarted.
    QUuid id;
    // The saved profile it was started from; none for an ad hoc tunnel.
    std::optional<QUuid> profileID;
    QString displayName;
    // The saved host as it was at start; later edits do not reach it.
    Host host;
    // Hosts trimmed, ports as given.
    LocalPortForwardConfiguration configuration;
    LocalTunnelState state = LocalTunnelState::starting();
    // Totals since this start; they wrap around at 2^64.
    quint64 bytesToRemote = 0;
    quint64 bytesFromRemote = 0;
    // The latest failure of one forwarded connection since the tunnel's
    // phase last changed (it began listening, its SSH connection dropped or
    // came back).
    std::optional<QString> lastConnectionError;
    QDateTime startedAt;
    // Forwarded connections that failed since then, and when the latest of
    // them failed.
    int failedConnections = 0;
    QDateTime lastConnectionFailureAt;
    // The latest forwarded connection failed and none has gone through
    // since: the tunnel listens but does not carry what comes in.
    bool isFailingConnections = false;

    bool operator==(const LocalTunnelSnapshot &) const = default;

    // Clears the failures of forwarded connections, whose reasons no longer
    // hold once the phase changes.
    void forgetConnectionFailures();

    // The tunnel order: host name, then display name (both without case, in
    // the user's locale), configured local port, start time, then id text.
    static bool areInIncreasingOrder(const LocalTunnelSnapshot &a, const LocalTunnelSnapshot &b);
    // What two tunnels compete for: the bind host trimmed and lower-cased.
    // "localhost" and "127.0.0.1" are different keys.
    static QString bindHostKey(const LocalPortForwardConfiguration &configuration);
};
