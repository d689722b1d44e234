#include "ssh/TunnelEventRelay.h"

#include <QObject>

#include <memory>

TunnelEventRelay::TunnelEventRelay(QObject *context, Handler onEvent)
    : m_context(context)
    , m_onEvent(std::move(onEvent))
{
}

void TunnelEventRelay::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(m_context, std::move(call), Qt::QueuedConnection);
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
        if (event.localToRemote() > 0 || event.remoteToLocal() > 0)
            post([onEvent = m_onEvent, event] { onEvent(event); });
    }
    m_lastBytes = Clock::now();
}

void TunnelEventRelay::send(const LocalPortForwardEvent &event)
{
    flushBytes();
    post([onEvent = m_onEvent, event] { onEvent(event); });
}

void TunnelEventRelay::sendListening(const LocalPortForwardRuntimeInfo &info,
                                     QPromise<LocalPortForwardRuntimeInfo> started)
{
    flushBytes();
    auto promise = std::make_shared<QPromise<LocalPortForwardRuntimeInfo>>(std::move(started));
    post([onEvent = m_onEvent, info, promise] {
        onEvent(LocalPortForwardEvent::listening(info));
        promise->addResult(info);
        promise->finish();
    });
}

void TunnelEventRelay::finishAfterEvents(QPromise<void> promise)
{
    flushBytes();
    auto shared = std::make_shared<QPromise<void>>(std::move(promise));
    post([shared] { shared->finish(); });
}
