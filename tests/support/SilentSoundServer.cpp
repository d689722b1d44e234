/*
 * Runs a Unix-socket listener on its own thread that accepts and drains clients but never writes
 * back. The constructor binds the socket and starts serve(). The destructor wakes serve() through
 * a self-pipe, joins it and closes every descriptor. The mutex guards the connection list and the
 * accepted count: serve() changes them while tests read them.
 */
#include "support/SilentSoundServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

SilentSoundServer::SilentSoundServer(const QString &socketPath)
    : m_path(socketPath.isEmpty() ? m_dir.filePath(QStringLiteral("native")) : socketPath)
{
    const QByteArray path = m_path.toLocal8Bit();
    // A given path may still hold a stopped server's socket file, and bind fails on an existing
    // path, so it is removed first.
    if (!socketPath.isEmpty())
        unlink(path.constData());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int pipeEnds[2];
    // The path must fit in sun_path with room for its terminator, which the zeroed address
    // supplies. Otherwise, as on any failure here, the listener stays -1.
    if (!m_dir.isValid() || size_t(path.size()) >= sizeof(address.sun_path) || pipe(pipeEnds) != 0)
        return;
    m_stopRead = pipeEnds[0];
    m_stopWrite = pipeEnds[1];
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        close(listener);
        return;
    }
    m_listener = listener;
    m_thread = std::thread([this] { serve(); });
}

SilentSoundServer::~SilentSoundServer()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        // One byte on the stop pipe wakes poll() in serve(), which returns on any event there.
        [[maybe_unused]] const ssize_t written = write(m_stopWrite, &stop, 1);
        m_thread.join();
    }
    for (int connection : m_connections)
        close(connection);
    for (int fd : {m_listener, m_stopRead, m_stopWrite}) {
        if (fd >= 0)
            close(fd);
    }
    // A socket inside the temporary folder goes away with that folder. Only a socket at a given
    // path is unlinked here.
    if (m_listener >= 0 && !m_path.startsWith(m_dir.path()))
        unlink(m_path.toLocal8Bit().constData());
}

QString SilentSoundServer::address() const
{
    return QStringLiteral("unix:") + m_path;
}

int SilentSoundServer::acceptedCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_accepted;
}

int SilentSoundServer::openConnectionCount() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_connections.size());
}

// Accepts, and reads what clients send so that none of them waits on a full
// socket: they wait for an answer only. A client that hangs up is let go.
void SilentSoundServer::serve()
{
    for (;;) {
        std::vector<pollfd> watched{{m_stopRead, POLLIN, 0}, {m_listener, POLLIN, 0}};
        {
            const std::lock_guard lock(m_mutex);
            for (int connection : m_connections)
                watched.push_back({connection, POLLIN, 0});
        }
        // Blocks with no time-out. The list is rebuilt each round, so connections accepted in the
        // last round are watched too.
        if (poll(watched.data(), watched.size(), -1) < 0 || watched[0].revents)
            return;
        if (watched[1].revents & POLLIN) {
            const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const std::lock_guard lock(m_mutex);
            if (connection >= 0) {
                m_connections.push_back(connection);
                ++m_accepted;
            }
        }
        for (size_t i = 2; i < watched.size(); ++i) {
            if (!watched[i].revents)
                continue;
            std::array<char, 4096> bytes;
            // A read of zero bytes (hang-up) or an error closes the connection.
            if (read(watched[i].fd, bytes.data(), bytes.size()) > 0)
                continue;
            const std::lock_guard lock(m_mutex);
            close(watched[i].fd);
            std::erase(m_connections, watched[i].fd);
        }
    }
}
