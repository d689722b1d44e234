#pragma once

#include "support/LoopbackTcpServer.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

// A TCP relay on a free 127.0.0.1 port to a target port, holding every chunk
// back by a fixed delay in each direction: a connection through it has a
// real round trip, so that requests sent without waiting really overlap.
// Tests use it for behaviour; the SFTP bench times transfers through it, as
// through a network with that round trip. It can also hold everything back,
// as a link that goes quiet, until released.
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

    // Any thread. From now on nothing goes through in either direction
    // until release(), which sends what came meanwhile, each chunk no
    // earlier than its delay.
    void hold();
    void release();

private:
    void relay(int clientSocket);
    // Returns once the relay is not held, or stops.
    void waitWhileHeld();

    int m_targetPort;
    std::chrono::milliseconds m_delay;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::list<int> m_targetSockets;
    bool m_held = false;
    bool m_stopping = false;
    // Last, so that it is made once the rest is ready.
    std::unique_ptr<LoopbackTcpServer> m_server;
};
