#include "support/LoopbackClient.h"

#include "support/LoopbackTcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

LoopbackClient::LoopbackClient(int port)
    : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // 20-second send and receive time-outs make a blocked call return instead of hanging the test.
    const timeval timeout{20, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connected only when connect succeeds; the descriptor is closed by the destructor either way.
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

LoopbackClient::~LoopbackClient()
{
    ::close(m_fd);
}

bool LoopbackClient::send(const QByteArray &bytes)
{
    return LoopbackTcpServer::sendAll(m_fd, bytes);
}

void LoopbackClient::finishSending()
{
    ::shutdown(m_fd, SHUT_WR);
}

QByteArray LoopbackClient::readAll()
{
    return LoopbackTcpServer::readAll(m_fd);
}

QByteArray LoopbackClient::echoThrough(int port, const QByteArray &bytes)
{
    LoopbackClient client(port);
    if (!client.isConnected())
        return {};
    // Writing on another thread lets the answer be read at the same time, so neither side waits on
    // full buffers.
    std::thread writer([&client, &bytes] {
        client.send(bytes);
        // A half-close: the peer sees the end of its input while the reply can still arrive.
        client.finishSending();
    });
    const QByteArray answer = client.readAll();
    writer.join();
    return answer;
}

bool LoopbackClient::isListening(int port)
{
    // A throwaway client that connects and is closed at once.
    return LoopbackClient(port).isConnected();
}
