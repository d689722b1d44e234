/*
 * Runs one thread that takes start and stop requests in order from a queue guarded by the mutex.
 * Each enqueue cancels the latest run before queuing, so a run that is connecting or serving ends
 * and the thread moves on. A start opens and serves a LocalPortForwardRun on the stack. A stop
 * finishes its promise after the relay's pending events.
 */
#include "ssh/LocalPortForwardWorker.h"

#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"

LocalPortForwardWorker::LocalPortForwardWorker(LocalPortForwardRun::Setup setup, TunnelEventRelay events)
    : m_setup(std::move(setup))
    , m_events(std::move(events))
    , m_thread([this] { run(); })
{
}

LocalPortForwardWorker::~LocalPortForwardWorker()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_latestRun)
            m_latestRun->cancel();
        m_quitting = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void LocalPortForwardWorker::enqueue(Request request)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_latestRun)
            m_latestRun->cancel();
        // Only a start replaces the latest run; a stop leaves the cancelled one in place.
        if (request.run)
            m_latestRun = request.run;
        m_requests.push_back(std::move(request));
    }
    m_changed.notify_all();
}

void LocalPortForwardWorker::start(QPromise<LocalPortForwardRuntimeInfo> started)
{
    enqueue({std::make_shared<SSHCancellation>(), std::move(started), {}});
}

void LocalPortForwardWorker::stop(QPromise<void> stopped)
{
    enqueue({nullptr, {}, std::move(stopped)});
}

void LocalPortForwardWorker::run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_quitting || !m_requests.empty(); });
            // Quitting takes precedence over queued requests, which are left untaken.
            if (m_quitting)
                return;
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        if (request.run)
            startRun(request);
        else
            m_events.finishAfterEvents(std::move(request.stopped));
    }
}

void LocalPortForwardWorker::startRun(Request &request)
{
    LocalPortForwardRun forward(m_setup, request.run, m_events);
    try {
        // A start that a later request cancelled while it was queued fails here without
        // connecting.
        request.run->throwIfCancelled();
        const LocalPortForwardRuntimeInfo info = forward.open();
        m_events.sendListening(info, std::move(request.started));
    } catch (...) {
        // Any failure goes to the start's future; leaving the scope destroys the run, closing what
        // it opened.
        request.started.setException(std::current_exception());
        request.started.finish();
        return;
    }
    // Blocks this thread until the run is cancelled or fails for good; queued requests wait
    // meanwhile.
    forward.serve();
}
