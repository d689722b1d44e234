/*
 * Implements both ends of the single-instance handshake over a local socket at m_path. The running
 * app listens with m_server and, on a whole request line from a peer of the same user, emits
 * showWindowRequested, writes the answer line and disconnects. A second start calls
 * askToShowWindow, which keeps connecting until it reads the answer or its deadline passes. Before
 * either side talks, it checks that the socket file or the peer belongs to the effective user.
 * listen() removes a leftover socket of ours at the name, so it is only called while holding the
 * folder's lock.
 */
#include "platform/InstanceChannel.h"

#include "platform/StoreFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Both sides compare fixed byte runs: the server reads exactly request.size() bytes and the client
// stops after answer.size() bytes, so each line must stay the same on both ends.
const QByteArray request = "show-window\n";
const QByteArray answer = "shown\n";

// A peer that sends no request in this time is dropped.
constexpr auto requestTimeout = 5s;
// Between tries while the running app is not listening yet.
constexpr auto retryPause = 100ms;

bool isOwnSocket(const QString &path)
{
    // lstat judges the name itself, so a symbolic link there fails S_ISSOCK instead of being
    // followed.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode)
           && status.st_uid == ::geteuid();
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
           && peer.uid == ::geteuid();
}

// One connection and one request; true when the app answered.
bool askOnce(const QString &path, const QDeadlineTimer &deadline)
{
    if (!isOwnSocket(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    // Each wait takes what is left of the one shared deadline, so a whole attempt never outlasts
    // the caller's patience.
    if (!socket.waitForConnected(int(deadline.remainingTime())) || !peerIsThisUser(socket))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray reply;
    // Reads only the bytes still missing: with a 6-byte answer and 4 already read, the next read
    // asks for 2, so data after the answer is never pulled in.
    while (reply.size() < answer.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
        reply += socket.read(answer.size() - reply.size());
    return reply == answer;
}

} // namespace

InstanceChannel::InstanceChannel(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_path(folder + u'/' + fileName())
{
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

QString InstanceChannel::fileName()
{
    return QStringLiteral("instance.socket");
}

bool InstanceChannel::listen()
{
    // A socket of ours left by an app that was killed goes; anything else
    // at the name is kept for the person to look at.
    if (isOwnSocket(m_path))
        ::unlink(QFile::encodeName(m_path).constData());
    else if (StoreFile::isTaken(m_path))
        StoreFile::moveAside(m_path);
    return m_server.listen(m_path);
}

void InstanceChannel::accept()
{
    // One newConnection signal can stand for several peers, so all pending ones are taken here.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // Tying deletion to disconnect frees the socket on every path: abort, time-out or answer.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // The socket is the timer's context, so the timer goes with a socket deleted before it
        // fires.
        QTimer::singleShot(requestTimeout, socket, &QLocalSocket::abort);
    }
}

void InstanceChannel::read(QLocalSocket *socket)
{
    // Waits until the whole request has arrived; readyRead calls again as more bytes come.
    if (socket->bytesAvailable() < request.size())
        return;
    const bool asked = socket->read(request.size()) == request;
    if (asked) {
        Q_EMIT showWindowRequested();
        socket->write(answer);
    }
    socket->disconnectFromServer();
}

bool InstanceChannel::askToShowWindow(const QString &folder, std::chrono::milliseconds patience)
{
    const QString path = folder + u'/' + fileName();
    const QDeadlineTimer deadline(patience);
    // askOnce fails at once while the app has not made its socket yet, so it is retried every
    // retryPause until the deadline expires.
    while (!askOnce(path, deadline)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(quint64(retryPause.count()));
    }
    return true;
}
