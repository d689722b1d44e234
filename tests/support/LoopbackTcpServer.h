#pragma once

#include <QByteArray>

#include <functional>
#include <list>
#include <mutex>
#include <thread>

// A TCP server on a free 127.0.0.1 port for tests that need a real peer
// behind a forward. Each accepted connection is served by the handler on a
// thread of its own; the socket is closed when the handler returns.
class LoopbackTcpServer
{
public:
    using Handler = std::function<void(int socket)>;

    explicit LoopbackTcpServer(Handler handler);
    // Stops accepting, shuts down open connections and joins every thread.
    ~LoopbackTcpServer();
    LoopbackTcpServer(const LoopbackTcpServer &) = delete;
    LoopbackTcpServer &operator=(const LoopbackTcpServer &) = delete;

    // 0 when the server could not listen.
    int port() const { return m_port; }

    // Sends back everything it reads; at the end of its input it shuts down
    // its own sending side.
    static void echo(int socket);
    // Reads everything until the end of the input.
    static QByteArray readAll(int socket);
    static bool sendAll(int socket, const QByteArray &bytes);
    // A blocking socket connected to 127.0.0.1:port, or -1.
    static int connectTo(int port);

private:
    void acceptLoop();

    int m_listener = -1;
    int m_port = 0;
    Handler m_handler;
    std::mutex m_mutex;
    std::list<int> m_open;
    std::list<std::thread> m_threads;
    bool m_stopping = false;
    std::thread m_acceptor;
};
