#pragma once

// Who a tmux command runs for. The person's commands may connect however
// connecting goes, asking them to confirm it is them where the host's
// secrets are protected; a background command (a list following its
// server) never asks anything of anyone: where connecting would ask, it
// waits for the person's next command instead.
enum class TmuxCommandOrigin {
    Person,
    Background,
};
