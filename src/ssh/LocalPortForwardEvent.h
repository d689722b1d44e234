#pragma once

#include "ssh/LocalPortForwardReconnectStatus.h"
#include "ssh/LocalPortForwardRuntimeInfo.h"

#include <QString>

// What a local port forward tells its owner, always on the main thread.
class LocalPortForwardEvent
{
public:
    enum class Kind {
        // Once per successful start, just before it returns.
        Listening,
        // Bytes written to the other side of forwarded connections since the
        // last such event (coalesced; the totals are exact). One of the two
        // counts is 0.
        Bytes,
        // One accepted connection could not be forwarded, or its forwarding
        // failed; the forward keeps listening.
        ConnectionFailed,
        // A connection went through (its channel opened) after the latest
        // ones had failed: the forward carries connections again. Not sent
        // while none has failed since the start.
        ConnectionsRecovered,
        // The forward stopped for good (its SSH connection cannot come back:
        // a changed host key, credentials that no longer work).
        Failed,
        // The SSH connection dropped, or an attempt to make it again failed;
        // it is being re-established while the listener stays open, and
        // connections that come meanwhile are closed at once.
        Reconnecting,
        // The SSH connection is back after a drop: the forward carries
        // connections again.
        Reconnected,
    };

    static LocalPortForwardEvent listening(const LocalPortForwardRuntimeInfo &info);
    static LocalPortForwardEvent bytes(quint64 localToRemote, quint64 remoteToLocal);
    static LocalPortForwardEvent connectionFailed(const QString &message);
    static LocalPortForwardEvent connectionsRecovered();
    static LocalPortForwardEvent failed(const QString &message);
    static LocalPortForwardEvent reconnecting(const LocalPortForwardReconnectStatus &status);
    static LocalPortForwardEvent reconnected();

    Kind kind() const { return m_kind; }
    // Listening only.
    const LocalPortForwardRuntimeInfo &info() const { return m_info; }
    quint64 localToRemote() const { return m_localToRemote; }
    quint64 remoteToLocal() const { return m_remoteToLocal; }
    // ConnectionFailed and Failed: the failure text.
    QString message() const { return m_message; }
    // Reconnecting only.
    const LocalPortForwardReconnectStatus &reconnectStatus() const { return m_reconnectStatus; }

private:
    explicit LocalPortForwardEvent(Kind kind, QString message = {});

    Kind m_kind;
    LocalPortForwardRuntimeInfo m_info;
    quint64 m_localToRemote = 0;
    quint64 m_remoteToLocal = 0;
    QString m_message;
    LocalPortForwardReconnectStatus m_reconnectStatus;
};
