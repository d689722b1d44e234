#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// The keyring daemons behind the Secret Service of a test's own session bus
// (a child's, see LockedKeyringSession): the one that owns the service can
// be stopped, continued or ended by its process id, and new ones started
// unlocked over one keyring folder and password of this object's, so that
// each holds the items of the one before. A started daemon is ended with
// this object.
class KeyringDaemons
{
public:
    KeyringDaemons();
    ~KeyringDaemons();
    KeyringDaemons(const KeyringDaemons &) = delete;
    KeyringDaemons &operator=(const KeyringDaemons &) = delete;

    // The process that owns the Secret Service's name; 0 when none does.
    static qint64 ownerProcessID();
    // Sends the signal to the owner and, for an ending one, waits until the
    // name is free. False when there is no owner or it did not go.
    static bool signalOwner(int signal);
    // Starts a daemon over this object's folder and waits until it owns the
    // service; the one it started before must have ended.
    bool startUnlocked();
    // Ends the daemon started last and waits until the name is free.
    bool endStarted();

private:
    QTemporaryDir m_home;
    QByteArray m_password;
    std::unique_ptr<QProcess> m_daemon;
};
