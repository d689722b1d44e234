/*
 * Builds each ModelLoadState case through the private phase constructor, giving a payload only to
 * downloading and failed, so equality compares payloads only where they exist.
 */
#include "voice/ModelLoadState.h"

ModelLoadState ModelLoadState::idle()
{
    return ModelLoadState(Phase::Idle);
}

ModelLoadState ModelLoadState::downloading(std::optional<double> fraction)
{
    ModelLoadState state(Phase::Downloading);
    // A fraction of 0 or below, such as 0.0 or -0.5, is dropped, so the state has no fraction
    // rather than 0%.
    if (fraction && *fraction > 0)
        state.m_fraction = fraction;
    return state;
}

ModelLoadState ModelLoadState::preparing()
{
    return ModelLoadState(Phase::Preparing);
}

ModelLoadState ModelLoadState::ready()
{
    return ModelLoadState(Phase::Ready);
}

ModelLoadState ModelLoadState::failed(const QString &message)
{
    ModelLoadState state(Phase::Failed);
    state.m_failureMessage = message;
    return state;
}
