#pragma once

#include "ssh/LocalPortForwardEvent.h"

#include <QFuture>
#include <QPromise>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

// Carries a forward's events from its worker thread to the owner's callback
// on the main thread, in order. Byte counts are added up and sent at most
// once per interval (and before any other event), so a fast transfer costs
// the main thread a few calls a second while the totals stay exact.
class TunnelEventRelay
{
public:
    using Clock = std::chrono::steady_clock;
    using Handler = std::function<void(const LocalPortForwardEvent &event)>;

    // Four updates a second of counters that a person reads: each one costs
    // the main thread a turn (and a frame of every status card shown), and
    // the forward's thread a wake-up.
    static constexpr std::chrono::milliseconds bytesInterval{250};

    // `context` lives on the main thread and outlives this relay's worker.
    TunnelEventRelay(QObject *context, Handler onEvent);

    // Worker thread from here on.
    void addBytes(quint64 localToRemote, quint64 remoteToLocal);
    // Sends the byte counts once the interval since the last ones is over.
    void sendBytesIfDue();
    // When sendBytesIfDue() will have something to send; nothing when no
    // bytes wait.
    std::optional<Clock::time_point> bytesDue() const;
    void send(const LocalPortForwardEvent &event);
    // One forwarded connection failed.
    void sendConnectionFailed(const QString &message);
    // One forwarded connection's channel opened: `connectionsRecovered` is
    // sent when it ends a run of failures, nothing otherwise (a connection
    // a second costs the main thread nothing while all goes well).
    void connectionOpened();
    // Sends `reconnected`. Connections that failed while the SSH connection
    // was down make no run of failures for a later connection to end: the
    // owner forgets them with the drop.
    void sendReconnected();
    // Sends `listening`, then finishes `started` with the info, both on the
    // main thread, so that the event comes before the start's result.
    void sendListening(const LocalPortForwardRuntimeInfo &info, QPromise<LocalPortForwardRuntimeInfo> started);
    // Finishes the promise on the main thread after every event sent so far.
    void finishAfterEvents(QPromise<void> promise);

private:
    template <typename T>
    using Kept = std::vector<std::shared_ptr<QPromise<T>>>;

    void flushBytes();
    void post(std::function<void()> call);
    // Keeps `promise` here until it is finished, and hands its call a weak
    // reference. A call that is never made (the application's event queue
    // torn down with the call still in it) must not cancel the promise:
    // cancelling posts an event, and posting into a queue that is being
    // torn down never returns: the application would never end.
    template <typename T>
    static std::weak_ptr<QPromise<T>> keep(Kept<T> &kept, QPromise<T> promise);

    QObject *m_context;
    Handler m_onEvent;
    quint64 m_localToRemote = 0;
    quint64 m_remoteToLocal = 0;
    Clock::time_point m_lastBytes;
    // The latest connection of this start failed.
    bool m_connectionsFailing = false;
    Kept<LocalPortForwardRuntimeInfo> m_starts;
    Kept<void> m_stops;
};
