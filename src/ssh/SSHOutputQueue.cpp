/*
 * Bounded handoff of output batches: push waits through the cancellation while too many bytes are
 * untaken, take frees room and wakes that wait, and m_wakeupPending lets only the first push after
 * a drain ask for a wake-up.
 */
#include "ssh/SSHOutputQueue.h"

#include "ssh/SSHCancellation.h"

SSHOutputQueue::SSHOutputQueue(std::shared_ptr<SSHCancellation> cancellation)
    : m_cancellation(std::move(cancellation))
{
}

bool SSHOutputQueue::push(const QByteArray &batch)
{
    // Room is checked before adding, so one batch can overshoot: 200 KiB held plus a 100 KiB batch
    // leaves 300 KiB queued.
    const bool hasRoom = m_cancellation->waitUntil([this] {
        const std::lock_guard lock(m_mutex);
        return m_bytes < capacity;
    });
    if (!hasRoom)
        return false;
    const std::lock_guard lock(m_mutex);
    m_batches.push_back(batch);
    m_bytes += batch.size();
    return !std::exchange(m_wakeupPending, true);
}

std::optional<QByteArray> SSHOutputQueue::take()
{
    std::optional<QByteArray> batch;
    {
        const std::lock_guard lock(m_mutex);
        if (m_batches.empty()) {
            m_wakeupPending = false;
            return std::nullopt;
        }
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_bytes -= batch->size();
    }
    // Wakes a push waiting for room.
    m_cancellation->notify();
    return batch;
}

bool SSHOutputQueue::isEmpty() const
{
    const std::lock_guard lock(m_mutex);
    return m_batches.empty();
}
