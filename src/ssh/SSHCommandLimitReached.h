#pragma once

#include <exception>

// A command on the server stopped by a bound of command execution: it ran
// past its time limit, or wrote more output than is read. The server took
// the command; the command did not finish within the bound. Kept apart from
// SSHCommandError (the command's own failure status) and from
// SSHConnectionError, so that the caller can say which of them happened.
class SSHCommandLimitReached : public std::exception
{
public:
    enum class Limit { Time, Output };

    explicit SSHCommandLimitReached(Limit limit)
        : m_limit(limit)
    {
    }

    Limit limit() const { return m_limit; }
    const char *what() const noexcept override;

private:
    Limit m_limit;
};
