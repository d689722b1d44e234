/*
 * Each factory sets the phase and only that phase's payload; the other payload members stay
 * default-constructed. The state is classified for the tunnel model: running is Listening or
 * Reconnecting, and busy is Starting or Stopping. Active covers both, so Failed and Idle neither
 * hold a local address nor block a start.
 */
#include "tunnels/LocalTunnelState.h"

LocalTunnelState::LocalTunnelState(Phase phase)
    : m_phase(phase)
{
}

LocalTunnelState LocalTunnelState::listening(const LocalPortForwardRuntimeInfo &info)
{
    LocalTunnelState state(Phase::Listening);
    state.m_info = info;
    return state;
}

LocalTunnelState LocalTunnelState::failed(const QString &message)
{
    LocalTunnelState state(Phase::Failed);
    state.m_failureMessage = message;
    return state;
}

LocalTunnelState LocalTunnelState::idle()
{
    return LocalTunnelState(Phase::Idle);
}

LocalTunnelState LocalTunnelState::starting()
{
    return LocalTunnelState(Phase::Starting);
}

LocalTunnelState LocalTunnelState::stopping()
{
    return LocalTunnelState(Phase::Stopping);
}

LocalTunnelState LocalTunnelState::reconnecting(const LocalPortForwardRuntimeInfo &info,
                                                const LocalPortForwardReconnectStatus &status)
{
    LocalTunnelState state(Phase::Reconnecting);
    state.m_info = info;
    state.m_reconnectStatus = status;
    return state;
}

bool LocalTunnelState::isRunning() const
{
    return m_phase == Phase::Listening || m_phase == Phase::Reconnecting;
}

bool LocalTunnelState::isActive() const
{
    return isRunning() || isBusy();
}

bool LocalTunnelState::isBusy() const
{
    return m_phase == Phase::Starting || m_phase == Phase::Stopping;
}
