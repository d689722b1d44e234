/*
 * Picks the what() text from the limit that was hit.
 */
#include "ssh/SSHCommandLimitReached.h"

const char *SSHCommandLimitReached::what() const noexcept
{
    switch (m_limit) {
    case Limit::Time:
        return "The command on the server did not finish in time.";
    case Limit::Output:
        break;
    }
    // Output, and any value outside the named ones, shares this message.
    return "The command on the server wrote more output than is read.";
}
