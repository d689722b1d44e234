/*
 * Hands start and stop to a worker thread and turns each into a future that the worker completes.
 * The constructor builds the worker's setup from members initialised just before it. The
 * destructor joins the worker before any member goes.
 */
#include "ssh/LocalPortForwardTunnel.h"

#include "ssh/LocalPortForwardWorker.h"

#include <QPromise>

LocalPortForwardTunnel::LocalPortForwardTunnel(Host host, LocalPortForwardConfiguration configuration,
                                               SSHHostKeyFirstContactHandler onFirstContactHostKey,
                                               EventHandler onEvent, LocalPortForwardReconnection reconnection)
    : m_host(std::move(host))
    , m_configuration(std::move(configuration))
    , m_callbackContext(std::make_unique<QObject>())
    , m_worker(std::make_unique<LocalPortForwardWorker>(
          LocalPortForwardRun::Setup{m_host, m_configuration, std::move(onFirstContactHostKey), reconnection},
          TunnelEventRelay(m_callbackContext.get(), std::move(onEvent))))
{
}

LocalPortForwardTunnel::~LocalPortForwardTunnel()
{
    // Joins the worker thread first, so no event is queued after destruction begins.
    m_worker.reset();
}

QFuture<LocalPortForwardRuntimeInfo> LocalPortForwardTunnel::start()
{
    try {
        // A validation failure ends the future at once, without reaching the worker.
        m_configuration.validate();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<LocalPortForwardRuntimeInfo>(std::current_exception());
    }
    QPromise<LocalPortForwardRuntimeInfo> started;
    // Started here, so the returned future is already running and the worker only adds a result or
    // an exception.
    started.start();
    QFuture<LocalPortForwardRuntimeInfo> future = started.future();
    m_worker->start(std::move(started));
    return future;
}

QFuture<void> LocalPortForwardTunnel::stop()
{
    QPromise<void> stopped;
    stopped.start();
    QFuture<void> future = stopped.future();
    m_worker->stop(std::move(stopped));
    return future;
}
