#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A D-Bus session bus of the test's own (`dbus-daemon --nofork`), for what
// the app does on buses that differ from the test session's. With the
// desktop's services it starts the installed ones on demand (gnome-keyring
// among them) in a home of its own, so nothing of the person's is touched;
// without them nothing but the bus itself answers.
class PrivateMessageBus
{
public:
    enum class Services { None, Desktop };

    explicit PrivateMessageBus(Services services);
    // Stops the bus and whatever it started.
    ~PrivateMessageBus();
    PrivateMessageBus(const PrivateMessageBus &) = delete;
    PrivateMessageBus &operator=(const PrivateMessageBus &) = delete;

    // Starts it and waits for its address; errorString() says why not.
    bool start();
    QString errorString() const { return m_error; }
    QString address() const { return m_address; }
    // A connection of this process to the bus.
    QDBusConnection connect() const;

private:
    QString writeConfig() const;

    Services m_services;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_address;
    QString m_error;
};
