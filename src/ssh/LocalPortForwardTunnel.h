#pragma once

#include "records/Host.h"
#include "ssh/LocalPortForwardConfiguration.h"
#include "ssh/LocalPortForwardEvent.h"
#include "ssh/LocalPortForwardReconnection.h"
#include "ssh/LocalPortForwardRuntimeInfo.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>

class LocalPortForwardWorker;

// One local port forward: listens on the configuration's local address and
// carries every accepted connection over a direct-tcpip channel of its own
// SSH connection to the remote host and port. The connection goes directly
// to the saved host, never through its jump host, and is re-established by
// the forward itself when it drops (with credentials and host key checked
// afresh each time, a bounded number of times: see
// LocalPortForwardReconnection).
//
// An actor: the listener, the SSH session and every forwarded connection
// live on a thread of its own. start and stop are served in order; events
// arrive on the creating (main) thread through onEvent.
class LocalPortForwardTunnel
{
public:
    using EventHandler = std::function<void(const LocalPortForwardEvent &event)>;

    // Does no input or output. The owner normalises the configuration first.
    LocalPortForwardTunnel(Host host, LocalPortForwardConfiguration configuration,
                           SSHHostKeyFirstContactHandler onFirstContactHostKey, EventHandler onEvent,
                           LocalPortForwardReconnection reconnection = {});
    // Stops at once and joins the thread; no event comes afterwards.
    ~LocalPortForwardTunnel();
    LocalPortForwardTunnel(const LocalPortForwardTunnel &) = delete;
    LocalPortForwardTunnel &operator=(const LocalPortForwardTunnel &) = delete;

    const Host &host() const { return m_host; }
    const LocalPortForwardConfiguration &configuration() const { return m_configuration; }

    // Validates the configuration, stops a running forward, connects and
    // listens. The future gives where it listens (after the `listening`
    // event) or fails with LocalPortForwardError (validation, listener) or
    // SSHConnectionError (credentials, connection; NotConnected when a stop
    // or another start came first).
    QFuture<LocalPortForwardRuntimeInfo> start();
    // Closes the listener and the SSH connection, also of a start still
    // connecting; never fails. The future finishes after every event of the
    // stopped forward.
    QFuture<void> stop();

private:
    Host m_host;
    LocalPortForwardConfiguration m_configuration;
    // Lives on the creating thread; events are queued to it. Declared before
    // the worker, so it outlives it.
    std::unique_ptr<QObject> m_callbackContext;
    std::unique_ptr<LocalPortForwardWorker> m_worker;
};
