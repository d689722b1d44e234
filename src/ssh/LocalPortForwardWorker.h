#pragma once

#include "ssh/LocalPortForwardRun.h"
#include "ssh/TunnelEventRelay.h"

#include <QPromise>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class SSHCancellation;

// The thread of one local port forward: it takes start and stop requests in
// order and runs one LocalPortForwardRun at a time. Every new request cancels
// the run in progress first, so a stop (or a new start) ends a start that is
// still connecting, or a forward that is serving, at once.
class LocalPortForwardWorker
{
public:
    LocalPortForwardWorker(LocalPortForwardRun::Setup setup, TunnelEventRelay events);
    // Cancels the run in progress and joins; requests not yet taken end
    // cancelled.
    ~LocalPortForwardWorker();
    LocalPortForwardWorker(const LocalPortForwardWorker &) = delete;
    LocalPortForwardWorker &operator=(const LocalPortForwardWorker &) = delete;

    // Any thread. The promise gets the runtime info after the `listening`
    // event, or the start's error.
    void start(QPromise<LocalPortForwardRuntimeInfo> started);
    // Any thread. The promise finishes once everything is closed and every
    // event of the run has been delivered.
    void stop(QPromise<void> stopped);

private:
    struct Request
    {
        // A start carries the cancellation of the run it begins.
        std::shared_ptr<SSHCancellation> run;
        QPromise<LocalPortForwardRuntimeInfo> started;
        QPromise<void> stopped;
    };

    void enqueue(Request request);
    void run();
    void startRun(Request &request);

    LocalPortForwardRun::Setup m_setup;
    TunnelEventRelay m_events;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Request> m_requests;
    // The run of the latest start, cancelled by every later request.
    std::shared_ptr<SSHCancellation> m_latestRun;
    bool m_quitting = false;

    std::thread m_thread;
};
