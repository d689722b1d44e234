#pragma once

#include <stdexcept>

// Failures that the SSH client layer itself reports (as opposed to the SSH
// library's protocol errors and the sockets' errors).
class SSHClientError : public std::runtime_error
{
public:
    enum class Kind {
        // The server refused to open a channel (session or direct-tcpip).
        ChannelCreationFailed,
    };

    explicit SSHClientError(Kind kind);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
