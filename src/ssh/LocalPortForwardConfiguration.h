#pragma once

#include <QString>

// What a local port forward carries: connections accepted on
// localBindHost:localPort go to remoteHost:remotePort as the SSH server sees
// them. A plain value.
struct LocalPortForwardConfiguration
{
    // The local address to listen on, as typed (for example "127.0.0.1").
    QString localBindHost;
    qint64 localPort = 0;
    // Resolved by the SSH server.
    QString remoteHost;
    qint64 remotePort = 0;

    bool operator==(const LocalPortForwardConfiguration &) const = default;

    // Both hosts trimmed of surrounding white space and line breaks; nothing
    // else changes (no case change, brackets kept).
    LocalPortForwardConfiguration normalized() const;

    // Throws the first LocalPortForwardError it earns: an empty local bind
    // host, an empty remote host, then a local and a remote port outside 1
    // to 65535. Does not trim: normalise first.
    void validate() const;
};
