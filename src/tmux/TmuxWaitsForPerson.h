#pragma once

#include <exception>

// A background tmux command that did not run: it needed a new connection,
// and connecting would have asked the person to confirm it is them. Nothing
// failed; the person's next command connects.
class TmuxWaitsForPerson : public std::exception
{
public:
    const char *what() const noexcept override;
};
