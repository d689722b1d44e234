#include "support/HostileSSHPeers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray readLine(int socket)
{
    QByteArray line;
    char c = 0;
    while (!line.endsWith('\n') && ::recv(socket, &c, 1, 0) == 1)
        line.append(c);
    return line;
}

// Copies both ways until either side ends.
void relay(int a, int b)
{
    pollfd fds[] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buffer[64 * 1024];
    for (;;) {
        if (::poll(fds, 2, -1) < 0)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            const ssize_t count = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (count <= 0 || !LoopbackTcpServer::sendAll(fds[1 - i].fd, QByteArray::fromRawData(buffer, count)))
                return;
        }
    }
}

// Reads and drops what comes for `interval`; false once the peer has gone.
bool dropIncomingFor(int socket, std::chrono::milliseconds interval)
{
    const auto until = std::chrono::steady_clock::now() + interval;
    char buffer[4096];
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        pollfd ready{socket, POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (::poll(&ready, 1, int(left.count())) > 0 && ::recv(socket, buffer, sizeof buffer, 0) <= 0)
            return false;
    }
    return true;
}

} // namespace

LoopbackTcpServer::Handler HostileSSHPeers::endless(QByteArray line, std::atomic<qint64> &sent)
{
    return [line = line.repeated(std::max<qsizetype>(1, 4096 / line.size())), &sent](int socket) {
        while (LoopbackTcpServer::sendAll(socket, line))
            sent += line.size();
    };
}

LoopbackTcpServer::Handler HostileSSHPeers::saying(QByteArray bytes)
{
    return [bytes](int socket) {
        LoopbackTcpServer::sendAll(socket, bytes);
        LoopbackTcpServer::readAll(socket);
    };
}

LoopbackTcpServer::Handler HostileSSHPeers::sayingAndClosing(QByteArray bytes)
{
    return [bytes](int socket) { LoopbackTcpServer::sendAll(socket, bytes); };
}

LoopbackTcpServer::Handler HostileSSHPeers::dripping(QByteArray bytes, std::chrono::milliseconds interval)
{
    return [bytes, interval](int socket) {
        for (const char byte : bytes) {
            if (!LoopbackTcpServer::sendAll(socket, QByteArray(1, byte)) || !dropIncomingFor(socket, interval))
                return;
        }
        LoopbackTcpServer::readAll(socket);
    };
}

LoopbackTcpServer::Handler HostileSSHPeers::answeringThenClosing(QByteArray bytes)
{
    return [bytes](int socket) {
        char packet[4096];
        if (!readLine(socket).isEmpty() && LoopbackTcpServer::sendAll(socket, bytes))
            ::recv(socket, packet, sizeof packet, 0); // the start of the client's next packet
    };
}

LoopbackTcpServer::Handler HostileSSHPeers::linesBeforeServer(int lines, int port)
{
    return [lines, port](int socket) {
        const QByteArray clientVersion = readLine(socket);
        const int server = LoopbackTcpServer::connectTo(port);
        if (server < 0)
            return;
        // The lines and the server's version line go together, as a server
        // that sends lines first sends them.
        const QByteArray greeting = QByteArray("Welcome, this is line\r\n").repeated(lines) + readLine(server);
        if (LoopbackTcpServer::sendAll(server, clientVersion) && LoopbackTcpServer::sendAll(socket, greeting))
            relay(socket, server);
        ::close(server);
    };
}
