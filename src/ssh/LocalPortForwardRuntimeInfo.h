#pragma once

#include <QString>

// Where a started forward listens: the result of a successful start and the
// payload of its `listening` event.
struct LocalPortForwardRuntimeInfo
{
    // The configuration's bind host, unchanged.
    QString localBindHost;
    // The port the listening socket actually has.
    qint64 boundPort = 0;
    QString remoteHost;
    qint64 remotePort = 0;

    bool operator==(const LocalPortForwardRuntimeInfo &) const = default;
};
