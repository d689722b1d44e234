/*
 * Queues each event as a call on m_context's thread, so callbacks run in the order they were
 * posted. Byte counts pile up in two counters and are flushed as separate events before any other
 * event, or when sendBytesIfDue finds the interval over. Start and stop promises are owned by the
 * relay in vectors and reached from posted calls only by weak pointer.
 */
#include "ssh/TunnelEventRelay.h"

#include <QObject>

#include <algorithm>
#include <memory>
#include <utility>

TunnelEventRelay::TunnelEventRelay(QObject *context, Handler onEvent)
    : m_context(context)
    , m_onEvent(std::move(onEvent))
{
}

void TunnelEventRelay::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(m_context, std::move(call), Qt::QueuedConnection);
}

template <typename T>
std::weak_ptr<QPromise<T>> TunnelEventRelay::keep(Kept<T> &kept, QPromise<T> promise)
{
    // Finished promises from earlier calls are dropped here, so the vectors keep only promises
    // still pending plus the new one.
    std::erase_if(kept, [](const std::shared_ptr<QPromise<T>> &earlier) { return earlier->future().isFinished(); });
    return kept.emplace_back(std::make_shared<QPromise<T>>(std::move(promise)));
}

void TunnelEventRelay::addBytes(quint64 localToRemote, quint64 remoteToLocal)
{
    m_localToRemote += localToRemote;
    m_remoteToLocal += remoteToLocal;
}

std::optional<TunnelEventRelay::Clock::time_point> TunnelEventRelay::bytesDue() const
{
    if (m_localToRemote == 0 && m_remoteToLocal == 0)
        return std::nullopt;
    // The due time is 250 ms after the last flush, and may already be past.
    return m_lastBytes + bytesInterval;
}

void TunnelEventRelay::sendBytesIfDue()
{
    const auto due = bytesDue();
    if (due && Clock::now() >= *due)
        flushBytes();
}

void TunnelEventRelay::flushBytes()
{
    // One count per event, as receivers expect of a byte event.
    for (const auto &event : {LocalPortForwardEvent::bytes(std::exchange(m_localToRemote, 0), 0),
                              LocalPortForwardEvent::bytes(0, std::exchange(m_remoteToLocal, 0))}) {
        // Example: 10 bytes out and none in posts only bytes(10, 0); the all-zero event is
        // dropped.
        if (event.localToRemote() > 0 || event.remoteToLocal() > 0)
            post([onEvent = m_onEvent, event] { onEvent(event); });
    }
    // The interval restarts on every flush, including those forced by other events.
    m_lastBytes = Clock::now();
}

void TunnelEventRelay::send(const LocalPortForwardEvent &event)
{
    flushBytes();
    post([onEvent = m_onEvent, event] { onEvent(event); });
}

void TunnelEventRelay::sendConnectionFailed(const QString &message)
{
    m_connectionsFailing = true;
    send(LocalPortForwardEvent::connectionFailed(message));
}

void TunnelEventRelay::connectionOpened()
{
    // Only the first opened connection after a failure sends connectionsRecovered; exchange clears
    // the flag in the same step.
    if (std::exchange(m_connectionsFailing, false))
        send(LocalPortForwardEvent::connectionsRecovered());
}

void TunnelEventRelay::sendReconnected()
{
    m_connectionsFailing = false;
    send(LocalPortForwardEvent::reconnected());
}

void TunnelEventRelay::sendListening(const LocalPortForwardRuntimeInfo &info,
                                     QPromise<LocalPortForwardRuntimeInfo> started)
{
    flushBytes();
    m_connectionsFailing = false;
    post([onEvent = m_onEvent, info, promise = keep(m_starts, std::move(started))] {
        onEvent(LocalPortForwardEvent::listening(info));
        // The lock fails once the relay, which owns the kept promise, is gone.
        if (const auto started = promise.lock()) {
            started->addResult(info);
            started->finish();
        }
    });
}

void TunnelEventRelay::finishAfterEvents(QPromise<void> promise)
{
    flushBytes();
    post([promise = keep(m_stops, std::move(promise))] {
        if (const auto stopped = promise.lock())
            stopped->finish();
    });
}
