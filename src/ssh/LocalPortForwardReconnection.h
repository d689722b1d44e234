#pragma once

#include <chrono>

// How a forward whose SSH connection dropped connects again: the first
// attempt at once, then after waits that double from firstDelay up to
// maxDelay. After `attempts` failed attempts in a row it gives up: a server
// that stays away ends the forward instead of being called on for ever.
struct LocalPortForwardReconnection
{
    std::chrono::milliseconds firstDelay{1000};
    std::chrono::milliseconds maxDelay{30000};
    // With the defaults, about two and a half minutes of waits.
    int attempts = 10;
};
