#pragma once

#include "records/Host.h"
#include "ssh/LocalPortForwardConfiguration.h"
#include "ssh/LocalPortForwardReconnection.h"
#include "ssh/LocalPortForwardRuntimeInfo.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <chrono>
#include <list>
#include <memory>

#include <libssh/libssh.h>

class ForwardedConnection;
class SSHCancellation;
class SSHClient;
class TcpListener;
class TunnelEventRelay;

// One started local port forward, from connecting to closing, on the
// forward's thread: its SSH client (always direct, never through a jump
// host), its listener and the connections it carries, all driven by one poll
// loop. Cancelling the cancellation ends it from any thread.
class LocalPortForwardRun
{
public:
    struct Setup
    {
        Host host;
        LocalPortForwardConfiguration configuration;
        SSHHostKeyFirstContactHandler onFirstContactHostKey;
        LocalPortForwardReconnection reconnection;
    };

    LocalPortForwardRun(const Setup &setup, std::shared_ptr<SSHCancellation> cancellation, TunnelEventRelay &events);
    // Closes the forwarded connections, then the listener, then the client.
    ~LocalPortForwardRun();
    LocalPortForwardRun(const LocalPortForwardRun &) = delete;
    LocalPortForwardRun &operator=(const LocalPortForwardRun &) = delete;

    // Connects, then listens. Throws SSHConnectionError (credentials, the
    // connection, NotConnected once cancelled) or, with the client closed
    // again, the listener's failure as LocalPortForwardError.
    LocalPortForwardRuntimeInfo open();

    // Carries connections until cancelled. When the SSH connection drops it
    // sends `reconnecting` with why at once, ends the connections it carried
    // and connects again (reading the credentials and checking the host key
    // afresh every time) while the listener stays open, sending
    // `reconnecting` with the reason of each failed attempt, and
    // `reconnected` once the connection is back; when the connection cannot
    // come back (a permanent failure, or every attempt the reconnection
    // allows failed) it sends `failed` and returns.
    void serve();

private:
    std::unique_ptr<SSHClient> connectClient();
    // Until the session drops (true) or the run is cancelled (false).
    bool serveSession();
    // Why the session dropped: the server's own reason when it gave one.
    QString dropReason() const;
    // Connects again within the reconnection's attempts; each failed one is
    // told with why the session dropped.
    bool reconnect(const QString &dropReason);
    // Waits until the deadline, closing connections that arrive meanwhile
    // with connectionFailed; false once cancelled.
    bool waitRefusingConnections(std::chrono::steady_clock::time_point deadline);
    // Moves bytes until nothing moves any more; retires finished connections.
    void pumpConnections();
    void acceptConnections(int listeningSocket);
    bool sessionDropped() const;
    int pollTimeout() const;

    const Setup &m_setup;
    std::shared_ptr<SSHCancellation> m_cancellation;
    TunnelEventRelay &m_events;

    // Bytes read from the client's socket; the forwarded connections read
    // it to tell when the socket has nothing more.
    ssh_counter_struct m_socketCounter{};
    // Destroyed in reverse: connections, listener, client.
    std::unique_ptr<SSHClient> m_client;
    std::unique_ptr<TcpListener> m_listener;
    std::list<std::unique_ptr<ForwardedConnection>> m_connections;
    bool m_transportFailed = false;
};
