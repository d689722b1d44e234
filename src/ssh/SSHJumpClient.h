#pragma once

#include "ssh/PollWakeup.h"
#include "ssh/SSHAuthenticationMethod.h"
#include "ssh/TOFUHostKeyValidator.h"

#include <QString>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SSHCancellation;
class SSHClient;

// The jump host's session. libssh 0.10 has no jump support of its own, so
// the target is reached through one direct-tcpip channel of this session,
// bridged to a socket pair: the target's session runs over one end, and this
// client's thread pumps bytes between the other end and the channel. The
// session is connected, used and closed on that thread alone.
class SSHJumpClient
{
public:
    // Connects and signs in to the jump host on a new thread; returns once
    // that is done, or throws what SSHClient::dial threw.
    static std::unique_ptr<SSHJumpClient> connect(const QString &address, qint64 port, SSHAuthenticationMethod method,
                                                  TOFUHostKeyValidator validator,
                                                  std::shared_ptr<SSHCancellation> cancellation);

    ~SSHJumpClient();
    SSHJumpClient(const SSHJumpClient &) = delete;
    SSHJumpClient &operator=(const SSHJumpClient &) = delete;

    // Opens the channel to host:port as seen from the jump host and returns
    // the socket for the target's session (the caller owns it). Once only.
    // Throws the refusal (see SSHChannelRefusal) or the session's failure.
    int openForward(const QString &host, qint64 port);

    // Ends the bridge, says goodbye to the jump host and joins the thread;
    // idempotent.
    void close();

private:
    SSHJumpClient(std::shared_ptr<SSHCancellation> cancellation);

    // The credentials are dropped (and wiped) as soon as the jump host has
    // accepted or refused them, not kept for the life of the session.
    void run(const QString &address, qint64 port, SSHAuthenticationMethod method,
             const TOFUHostKeyValidator &validator);
    std::unique_ptr<SSHClient> signIn(const QString &address, qint64 port, SSHAuthenticationMethod method,
                                      const TOFUHostKeyValidator &validator);
    void serveForward(ssh_session session);
    // Blocks until the thread has reported `done` (under m_mutex) and
    // rethrows its failure.
    void awaitThread(const std::function<bool()> &done);

    std::shared_ptr<SSHCancellation> m_cancellation;
    PollWakeup m_stop;
    std::thread m_thread;

    // Shared between the caller and the thread.
    std::mutex m_mutex;
    bool m_connected = false;
    bool m_closing = false;
    std::exception_ptr m_failure;
    std::optional<std::pair<QString, qint64>> m_forwardRequest;
    int m_forwardSocket = -1;
};
