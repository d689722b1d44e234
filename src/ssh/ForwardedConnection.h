#pragma once

#include "ssh/ForwardBuffer.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

#include <libssh/libssh.h>

// One accepted local connection carried over a direct-tcpip channel of a
// non-blocking SSH session. Both run on the forward's thread, driven by its
// poll loop through pump().
//
// Each direction has a bounded buffer; a side is read only while the buffer
// towards its peer has room and (towards the server) the channel's window
// allows, so a slow reader holds back its writer through TCP and SSH flow
// control. An end of input is passed on as such (EOF on the channel,
// shutdown of the socket's sending side) while the other direction keeps
// flowing; the connection is done once both directions have ended.
class ForwardedConnection
{
public:
    // Takes the accepted socket and starts opening the channel to
    // remoteHost:remotePort, naming the socket's peer as originator.
    // `socketCounter` is the session's socket counter (ssh_set_counters),
    // which must outlive this connection.
    ForwardedConnection(int socket, ssh_session session, const ssh_counter_struct &socketCounter,
                        const QString &remoteHost, qint64 remotePort);
    // Closes the channel and the socket.
    ~ForwardedConnection();
    ForwardedConnection(const ForwardedConnection &) = delete;
    ForwardedConnection &operator=(const ForwardedConnection &) = delete;

    struct Moved
    {
        quint64 localToRemote = 0;
        quint64 remoteToLocal = 0;
        bool any() const { return localToRemote > 0 || remoteToLocal > 0; }
    };

    // Moves what can be moved without waiting; true when anything changed.
    // Adds the bytes written to either side to `moved`.
    bool pump(Moved &moved);

    int socket() const { return m_socket; }
    // What to poll the socket for.
    short pollEvents() const;
    // The socket is ready for what pollEvents() asked (or hung up).
    void socketReady(short revents);
    // pump() may move something now, with no socket ready: the channel has
    // data, or its window opened while bytes wait for it (checked without
    // waiting).
    bool canMoveWithoutWaiting() const;

    // While the channel is opening: when the wait for the server's answer
    // ends (the connect time-out after the connection came in), failing the
    // connection. A server that stopped answering would leave it waiting for
    // ever, and a server still connecting to the destination gives no word.
    std::optional<std::chrono::steady_clock::time_point> openingDeadline() const;

    // The channel has opened: the server carries this connection.
    bool isOpen() const { return m_open; }
    bool isDone() const { return m_done; }
    // Why the connection ended early: the channel was refused, or a read or
    // write failed (but a local client's reset, which only ends it). Set
    // once isDone().
    std::exception_ptr failure() const { return m_failure; }

private:
    bool advanceOpening();
    bool readLocal();
    bool writeChannel(Moved &moved);
    bool readChannel();
    // How much the next channel read asks for; now and then a whole receive
    // window, which widens the channel's window to it.
    qsizetype channelReadSize();
    bool writeLocal(Moved &moved);
    bool passOnEnds();
    void fail(std::exception_ptr failure);
    // A read or write of the local socket failed with `error`.
    void failLocally(int error);

    int m_socket;
    ssh_session m_session;
    const ssh_counter_struct *m_socketCounter;
    ssh_channel m_channel;
    QByteArray m_remoteHost;
    int m_remotePort;
    QByteArray m_originatorHost;
    int m_originatorPort = 0;

    std::chrono::steady_clock::time_point m_openingDeadline;
    bool m_open = false;
    bool m_socketReadable = false;
    ForwardBuffer m_toRemote;
    // The last write to the channel stopped at a closed window.
    bool m_waitingForWindow = false;
    ForwardBuffer m_toLocal;
    // What is left of the window the last widening read asked for, as far
    // as this side knows (libssh may have widened it meanwhile). It starts
    // as if just widened: only a connection that has taken in half a window
    // widens it, and takes the buffer that needs, so short exchanges cost no
    // more memory than before.
    qsizetype m_windowLeft;
    bool m_localEnded = false;
    bool m_eofSent = false;
    bool m_remoteEnded = false;
    bool m_localShutDown = false;
    bool m_done = false;
    std::exception_ptr m_failure;
};
