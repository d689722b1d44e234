#pragma once

#include <QList>
#include <QString>

// The listening sockets of a local port forward: one per address that the
// bind host resolves to (for "localhost" that can be both 127.0.0.1 and
// ::1), all non-blocking, with SO_REUSEADDR and a backlog of 64.
class TcpListener
{
public:
    // Throws NetworkError when the host does not resolve, and
    // std::system_error with the system's error number otherwise:
    // EADDRINUSE when the port is taken on any of the addresses. Addresses
    // that cannot be bound for other reasons (an address family the machine
    // lacks) are skipped as long as one is bound. Brackets around an IPv6
    // literal are removed.
    TcpListener(const QString &bindHost, qint64 port);
    ~TcpListener();
    TcpListener(const TcpListener &) = delete;
    TcpListener &operator=(const TcpListener &) = delete;

    const QList<int> &sockets() const { return m_sockets; }
    // The port of the first socket's local address; 0 when it has none.
    qint64 boundPort() const;

    // A pending connection of one of sockets(), or -1 when there is none (or
    // accepting failed). The new socket is non-blocking, close-on-exec, with
    // TCP_NODELAY so that small writes of interactive protocols go out at once.
    static int accept(int listeningSocket);

private:
    QList<int> m_sockets;
};
