#include "support/LoopbackTcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

LoopbackTcpServer::LoopbackTcpServer(Handler handler)
    : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(m_listener, 64) == 0
        && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackTcpServer::~LoopbackTcpServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const int socket : m_open)
            ::shutdown(socket, SHUT_RDWR);
    }
    // Wakes the blocked accept().
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    for (std::thread &thread : m_threads)
        thread.join();
    ::close(m_listener);
}

void LoopbackTcpServer::acceptLoop()
{
    for (;;) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int error = errno;
        std::lock_guard lock(m_mutex);
        if (m_stopping || socket < 0) {
            if (socket >= 0)
                ::close(socket);
            if (m_stopping || (error != EINTR && error != ECONNABORTED))
                return;
            continue;
        }
        m_open.push_back(socket);
        m_threads.emplace_back([this, socket] {
            m_handler(socket);
            std::lock_guard lock(m_mutex);
            m_open.remove(socket);
            ::close(socket);
        });
    }
}

void LoopbackTcpServer::echo(int socket)
{
    char chunk[64 * 1024];
    for (ssize_t count; (count = ::recv(socket, chunk, sizeof chunk, 0)) > 0;) {
        if (!sendAll(socket, QByteArray::fromRawData(chunk, count)))
            return;
    }
    ::shutdown(socket, SHUT_WR);
}

QByteArray LoopbackTcpServer::readAll(int socket)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    for (ssize_t count; (count = ::recv(socket, chunk, sizeof chunk, 0)) > 0;)
        bytes.append(chunk, count);
    return bytes;
}

int LoopbackTcpServer::connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool LoopbackTcpServer::sendAll(int socket, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t count = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += count;
    }
    return true;
}
