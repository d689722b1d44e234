#pragma once

#include "ssh/SSHConnectionError.h"

#include <chrono>
#include <optional>

// How a shell's channel ended, as the server told it, and whether that is
// worth showing before the session goes. A shell that fails, or that ends
// by itself before anything was typed into it (a nologin shell, a forced
// command that prints why the account is closed), has last words that the
// person must be able to read; an `exit` after use ends the session as its
// close button does.
struct SSHShellEnding
{
    // A shell that ends by itself within this of its start, before anything
    // was typed into it, refused the session rather than served it.
    static constexpr std::chrono::seconds soonAfterStart{5};

    // The exit status the server reported, if it did.
    std::optional<int> exitStatus;
    // From the shell taking input to the end of its channel.
    std::chrono::steady_clock::duration ranFor{};
    // Anything was typed into it: the person's keys, a snippet.
    bool receivedInput = false;
    // It ran a tmux attach: a detach ends it with status 0 however soon
    // that comes, and a detach is the person's own doing.
    bool attachedTmux = false;

    // SSHConnectionError::ShellEnded for a status other than 0, and for any
    // end of a plain shell soon after the start before any input; none for
    // an end that closes the session.
    std::optional<SSHConnectionError> shownError() const;
};
