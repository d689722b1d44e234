#include "ssh/LocalPortForwardEvent.h"

LocalPortForwardEvent::LocalPortForwardEvent(Kind kind)
    : m_kind(kind)
{
}

LocalPortForwardEvent LocalPortForwardEvent::listening(const LocalPortForwardRuntimeInfo &info)
{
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
    LocalPortForwardEvent event(Kind::ConnectionFailed);
    event.m_message = message;
    return event;
}

LocalPortForwardEvent LocalPortForwardEvent::connectionsRecovered()
{
    return LocalPortForwardEvent(Kind::ConnectionsRecovered);
}

LocalPortForwardEvent LocalPortForwardEvent::failed(const QString &message)
{
    LocalPortForwardEvent event(Kind::Failed);
    event.m_message = message;
    return event;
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
