/*
 * Supplies the text shown when a background listing needs the person.
 */
#include "tmux/TmuxWaitsForPerson.h"

const char *TmuxWaitsForPerson::what() const noexcept
{
    return "Listing the tmux sessions waits for you to refresh: connecting asks you to confirm it is you.";
}
