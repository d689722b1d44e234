#pragma once

#include <QByteArray>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class SSHCancellation;

// The shell's output on its way from a terminal connection's worker to the
// main thread. The worker goes on reading while the main thread parses
// earlier batches; it waits only while `capacity` bytes are still untaken, so
// a busy main thread slows the reading (and the server, through the SSH
// window) instead of letting batches pile up, and a Ctrl-C meets at most that
// much output still to be drawn.
class SSHOutputQueue
{
public:
    static constexpr qsizetype capacity = 256 * 1024;

    explicit SSHOutputQueue(std::shared_ptr<SSHCancellation> cancellation);

    // Worker. Waits while the queue is full; drops the batch once cancelled.
    // True when the main thread has to be told to take output (nothing was
    // waiting for it before).
    bool push(const QByteArray &batch);
    // Main thread. The oldest batch, or none once the queue is empty (the
    // next push then asks for a new wake-up).
    std::optional<QByteArray> take();
    bool isEmpty() const;

private:
    std::shared_ptr<SSHCancellation> m_cancellation;
    mutable std::mutex m_mutex;
    std::deque<QByteArray> m_batches;
    qsizetype m_bytes = 0;
    bool m_wakeupPending = false;
};
