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

bool LocalTunnelState::isActive() const
{
    return m_phase == Phase::Listening || isBusy();
}

bool LocalTunnelState::isBusy() const
{
    return m_phase == Phase::Starting || m_phase == Phase::Stopping;
}
