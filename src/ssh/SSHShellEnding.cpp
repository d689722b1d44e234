/*
 * Decides whether a shell's end is shown as an error.
 */
#include "ssh/SSHShellEnding.h"

std::optional<SSHConnectionError> SSHShellEnding::shownError() const
{
    // A missing exit status counts as 0.
    const bool failed = exitStatus.value_or(0) != 0;
    const bool refusedAtOnce = !attachedTmux && !receivedInput && ranFor < soonAfterStart;
    if (failed || refusedAtOnce)
        return SSHConnectionError::shellEnded(exitStatus);
    return std::nullopt;
}
