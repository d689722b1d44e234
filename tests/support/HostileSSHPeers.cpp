/*
 * Builds handlers for a loopback TCP server that misbehave where an SSH server is expected:
 * endless text, fixed bytes followed by silence or a close, bytes dripped one at a time, a reply
 * after the client's version line, or lines of text in front of a relayed real server. Each
 * handler runs on the accepted socket and returns when it is done. The helpers read lines, shuttle
 * data between two sockets and hand-build SSH binary packets.
 */
#include "support/HostileSSHPeers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads one byte per recv so that nothing past the newline is consumed and later bytes stay on the
// socket for the relay; on a close or an error it returns what came, possibly empty.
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
        // A timeout of -1 blocks until either side has data or closes; a poll error ends the
        // relay.
        if (::poll(fds, 2, -1) < 0)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            const ssize_t count = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            // A close, a read error or a failed send to the other side ends the relay in both
            // directions.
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
        // Rounds the remaining time up so that a sub-millisecond rest does not become a zero-time
        // poll that spins.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (::poll(&ready, 1, int(left.count())) > 0 && ::recv(socket, buffer, sizeof buffer, 0) <= 0)
            return false;
    }
    return true;
}

void appendUint32(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

void appendNameList(QByteArray &bytes, const QByteArray &names)
{
    appendUint32(bytes, quint32(names.size()));
    bytes.append(names);
}

// An unencrypted binary packet: length, padding length, payload, padding
// (at least 4 bytes, the whole a multiple of 8).
QByteArray binaryPacket(const QByteArray &payload)
{
    // Example: a 10-byte payload gives 5+10+4 = 19, 19 % 8 = 3, (8-3) % 8 = 5, so the padding is
    // 9; the length field is 1+10+9 = 20 and the packet is 4+20 = 24 bytes, a multiple of 8.
    const int padding = 4 + (8 - (5 + payload.size() + 4) % 8) % 8;
    QByteArray packet;
    appendUint32(packet, quint32(1 + payload.size() + padding));
    packet.append(char(padding));
    packet.append(payload);
    packet.append(QByteArray(padding, '\0'));
    return packet;
}

} // namespace

QByteArray HostileSSHPeers::versionAndKeyExchangeOffer(const QByteArray &ciphers)
{
    constexpr char keyExchangeInit = 20;
    QByteArray payload(1, keyExchangeInit);
    payload.append(QByteArray(16, '\x5a')); // the cookie
    appendNameList(payload, "curve25519-sha256,diffie-hellman-group14-sha256");
    appendNameList(payload, "ssh-ed25519,rsa-sha2-256");
    // Each algorithm list appears twice, once per direction; the two empty lists that follow are
    // the language lists.
    for (int direction = 0; direction < 2; ++direction)
        appendNameList(payload, ciphers);
    for (int direction = 0; direction < 2; ++direction)
        appendNameList(payload, "hmac-sha2-256");
    for (int direction = 0; direction < 2; ++direction)
        appendNameList(payload, "none");
    for (int direction = 0; direction < 2; ++direction)
        appendNameList(payload, "");
    payload.append('\0'); // no guessed packet follows
    appendUint32(payload, 0);
    return "SSH-2.0-OpenSSH_9.2p1\r\n" + binaryPacket(payload);
}

LoopbackTcpServer::Handler HostileSSHPeers::endless(QByteArray line, std::atomic<qint64> &sent)
{
    // Repeats the line to about 4096 bytes per send, and at least once, so a 100-byte line goes
    // out 40 times as 4000 bytes; sent only grows after a send that succeeds.
    return [line = line.repeated(std::max<qsizetype>(1, 4096 / line.size())), &sent](int socket) {
        while (LoopbackTcpServer::sendAll(socket, line))
            sent += line.size();
    };
}

LoopbackTcpServer::Handler HostileSSHPeers::saying(QByteArray bytes)
{
    return [bytes](int socket) {
        LoopbackTcpServer::sendAll(socket, bytes);
        // Reading until the client closes keeps the socket open, so the client, not the peer, ends
        // the connection.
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
