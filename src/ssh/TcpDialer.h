#pragma once

#include <QString>

#include <chrono>
#include <memory>

class SSHCancellation;

// Opens the TCP connection under an SSH session: resolves the name, then
// tries each address in turn until one connects, all within one time-out.
// Name resolution runs on a helper thread so that cancelling never waits for
// a slow resolver.
namespace TcpDialer {

// Returns a connected, blocking socket that the caller owns. Throws
// NetworkError (resolution or connection failures), std::out_of_range for a
// port outside 1 to 65535, or SSHConnectionError::NotConnected when cancelled.
int connect(const QString &host, qint64 port, const std::shared_ptr<SSHCancellation> &cancellation,
            std::chrono::milliseconds timeout);

} // namespace TcpDialer
