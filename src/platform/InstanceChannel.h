#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalSocket;

// How a second start on a data folder reaches the app already running on
// it: the app that holds the folder's InstanceLock listens on
// "instance.socket" in the folder, and a second start asks it to bring its
// window to the front (askToShowWindow) before it ends.
//
// Both ends talk only to a process of the same user: a socket at the name
// that is not this user's socket is never connected to, a peer of another
// user is dropped, and the listening end moves anything at the name that is
// not its own kind aside ("instance.socket.unreadable-<time>") rather than
// removing it. Main thread.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit InstanceChannel(const QString &folder, QObject *parent = nullptr);

    static QString fileName();

    // Starts listening; false when it could not, with the reason in
    // errorString(). Call only while holding the folder's lock: a socket
    // left at the name is then one that no running app serves.
    bool listen();
    QString errorString() const { return m_server.errorString(); }

    // From a second start: asks the app listening in `folder` to show its
    // window, trying for at most `patience` (the app may be between taking
    // its lock and listening). True once it answered.
    static bool askToShowWindow(const QString &folder, std::chrono::milliseconds patience);

Q_SIGNALS:
    void showWindowRequested();

private:
    void accept();
    void read(QLocalSocket *socket);

    QString m_path;
    QLocalServer m_server;
};
