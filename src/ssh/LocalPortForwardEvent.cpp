/*
 * Factory functions build each kind of event, setting only the fields that kind carries. The rest
 * keep their defaults: zero byte counts, an empty message, and default info and reconnect status.
 */
#include "ssh/LocalPortForwardEvent.h"

#include <utility>

LocalPortForwardEvent::LocalPortForwardEvent(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
{
}

LocalPortForwardEvent LocalPortForwardEvent::listening(const LocalPortForwardRuntimeInfo &info)
{
    // Listening, Bytes and Reconnecting carry no message, so they take the constructor's empty
    // default and fill their own field afterwards.
    LocalPortForwardEvent event(Kind::Listening);
    event.m_info = info;
    return event;
}

LocalPortForwardEvent LocalPortForwardEvent::bytes(quint64 localToRemote, quint64 remoteToLocal)
{
    LocalPortForwardEvent event(Kind::Bytes);
    event.m_localToRemote = localToRemote;
    event.m_remoteToLocal = remoteToLocal;
    return event;
}

LocalPortForwardEvent LocalPortForwardEvent::connectionFailed(const QString &message)
{
    return LocalPortForwardEvent(Kind::ConnectionFailed, message);
}

LocalPortForwardEvent LocalPortForwardEvent::connectionsRecovered()
{
    return LocalPortForwardEvent(Kind::ConnectionsRecovered);
}

LocalPortForwardEvent LocalPortForwardEvent::failed(const QString &message)
{
    // ConnectionFailed and Failed are the only kinds built with a message.
    return LocalPortForwardEvent(Kind::Failed, message);
}

LocalPortForwardEvent LocalPortForwardEvent::reconnecting(const LocalPortForwardReconnectStatus &status)
{
    LocalPortForwardEvent event(Kind::Reconnecting);
    event.m_reconnectStatus = status;
    return event;
}

LocalPortForwardEvent LocalPortForwardEvent::reconnected()
{
    return LocalPortForwardEvent(Kind::Reconnected);
}
