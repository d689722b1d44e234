#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own: a dbus-daemon started for this
// object and stopped with it, together with whatever it started, so nothing
// the test serves or asks reaches the person's session. Without services
// only the bus itself and what the test serves answer; with the desktop's
// services it starts the installed ones on demand (gnome-keyring among
// them) in a home of its own. connection() opens a connection of its own
// under the name given (a server and a client in one process need two).
class PrivateSessionBus
{
public:
    enum class Services { None, Desktop };

    // Starts the daemon; the test fails when it does not start.
    explicit PrivateSessionBus(Services services = Services::None);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Empty when the daemon did not start.
    QString address() const { return m_address; }
    QDBusConnection connection(const QString &name);

private:
    QString writeConfig(Services services) const;
    bool start(Services services);

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connectionNames;
};
