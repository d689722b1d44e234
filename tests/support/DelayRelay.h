#pragma once

#include "support/LoopbackTcpServer.h"

#include <chrono>
#include <list>
#include <memory>
#include <mutex>

// A TCP relay on a free 127.0.0.1 port to a target port, holding every chunk
// back by a fixed delay in each direction: a connection through it has a
// real round trip, so that requests sent without waiting really overlap.
// Tests use it for behaviour; the SFTP bench times transfers through it, as
// through a network with that round trip.
class DelayRelay
{
public:
    DelayRelay(int targetPort, std::chrono::milliseconds delayEachWay);
    // Cuts every connection through it and joins its threads.
    ~DelayRelay();
    DelayRelay(const DelayRelay &) = delete;
    DelayRelay &operator=(const DelayRelay &) = delete;

    // 0 when it could not listen.
    int port() const { return m_server->port(); }

private:
    void relay(int clientSocket);

    int m_targetPort;
    std::chrono::milliseconds m_delay;
    std::mutex m_mutex;
    std::list<int> m_targetSockets;
    bool m_stopping = false;
    // Last, so that it is made once the rest is ready.
    std::unique_ptr<LoopbackTcpServer> m_server;
};
