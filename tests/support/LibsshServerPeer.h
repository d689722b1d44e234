#pragma once

#include "support/LoopbackTcpServer.h"

#include <functional>
#include <memory>
#include <mutex>

#include <libssh/server.h>

// An SSH server of the tests' own, on libssh's server side in the test
// program, for what the tests' sshd cannot be made to do: it listens on a
// free 127.0.0.1 port with a fresh Ed25519 host key and hands each
// connection, once the key exchange is done, to the handler, on a thread of
// its own. When the handler returns, the session says goodbye (unless the
// handler closed it already) and the connection closes.
class LibsshServerPeer
{
public:
    using Handler = std::function<void(ssh_session session)>;

    explicit LibsshServerPeer(Handler handler);
    ~LibsshServerPeer();
    LibsshServerPeer(const LibsshServerPeer &) = delete;
    LibsshServerPeer &operator=(const LibsshServerPeer &) = delete;

    // 0 when it could not listen.
    int port() const { return m_server ? m_server->port() : 0; }

private:
    void serve(int socket);

    Handler m_handler;
    ssh_bind m_bind = nullptr;
    std::mutex m_mutex;
    // Last: its threads stop before the rest goes.
    std::unique_ptr<LoopbackTcpServer> m_server;
};
