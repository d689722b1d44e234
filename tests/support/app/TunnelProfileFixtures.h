#pragma once

#include "tunnels/TunnelProfile.h"

#include <QString>
#include <QUuid>

// A profile of the host `hostID`, with an id of its own, that forwards
// 127.0.0.1:localPort to 127.0.0.1:remotePort as the SSH server sees it.
TunnelProfile loopbackTunnelProfile(const QString &name, const QUuid &hostID, qint64 localPort, qint64 remotePort);
