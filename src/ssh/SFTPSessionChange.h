#pragma once

#include "ssh/SSHConnectionError.h"

#include <optional>

// What became of an SFTP connection's session, as its owner is told: a
// session opened (asked for, or on demand), or the open one was found lost,
// with why (the server closed it or said why it hung up, the socket failed,
// the SFTP service ended or stopped answering), whether a request met the
// loss or the idle session was watched into it.
class SFTPSessionChange
{
public:
    static SFTPSessionChange opened() { return SFTPSessionChange(std::nullopt); }
    static SFTPSessionChange lost(const SSHConnectionError &why) { return SFTPSessionChange(why); }

    bool isLost() const { return m_loss.has_value(); }
    // Lost only.
    const SSHConnectionError &loss() const { return *m_loss; }

private:
    explicit SFTPSessionChange(std::optional<SSHConnectionError> loss)
        : m_loss(std::move(loss))
    {
    }

    std::optional<SSHConnectionError> m_loss;
};
