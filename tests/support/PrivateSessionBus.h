#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// A D-Bus session bus of the test's own: a dbus-daemon started for this
// object and stopped with it, so nothing the test serves or asks reaches the
// person's session. connection() opens a connection of its own under a
// fresh name each time (a server and a client in one process need two).
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Empty when the daemon did not start.
    QString address() const { return m_address; }
    QDBusConnection connection(const QString &name);

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connectionNames;
};
