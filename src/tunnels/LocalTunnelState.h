#pragma once

#include "ssh/LocalPortForwardReconnectStatus.h"
#include "ssh/LocalPortForwardRuntimeInfo.h"

#include <QString>

// The phase of one tunnel, with its payload: where it listens (also while
// it reconnects), how its reconnection stands, or why it failed. Equal by
// phase and payload.
class LocalTunnelState
{
public:
    enum class Phase {
        Listening,
        Failed,
        // Part of the vocabulary the views draw; the tunnel model never sets it.
        Idle,
        Starting,
        Stopping,
        // The SSH connection dropped and is being made again; the listener
        // stays open but carries nothing meanwhile.
        Reconnecting,
    };

    static LocalTunnelState listening(const LocalPortForwardRuntimeInfo &info);
    static LocalTunnelState failed(const QString &message);
    static LocalTunnelState idle();
    static LocalTunnelState starting();
    static LocalTunnelState stopping();
    static LocalTunnelState reconnecting(const LocalPortForwardRuntimeInfo &info,
                                         const LocalPortForwardReconnectStatus &status);

    Phase phase() const { return m_phase; }
    // Listening and reconnecting.
    const LocalPortForwardRuntimeInfo &info() const { return m_info; }
    // Failed only.
    QString failureMessage() const { return m_failureMessage; }
    // Reconnecting only.
    const LocalPortForwardReconnectStatus &reconnectStatus() const { return m_reconnectStatus; }

    // Its listener is open: listening or reconnecting.
    bool isRunning() const;
    // Holds a local address: counts for conflicts.
    bool isActive() const;
    // Starting or stopping: a new start of the same tunnel waits.
    bool isBusy() const;

    bool operator==(const LocalTunnelState &) const = default;

private:
    explicit LocalTunnelState(Phase phase);

    Phase m_phase;
    LocalPortForwardRuntimeInfo m_info;
    QString m_failureMessage;
    LocalPortForwardReconnectStatus m_reconnectStatus;
};
