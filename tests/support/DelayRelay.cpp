#include "support/DelayRelay.h"

#include <QByteArray>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

namespace {

// A network path passes each segment on as it comes. A relay whose sockets
// kept Nagle's algorithm would hold a small chunk (a window adjust, a status
// reply) until the chunk before it was acknowledged, a delay no link adds;
// it cut an SFTP upload through the relay to 27 MB/s where 35 went through.
void sendEachChunkAtOnce(int socket)
{
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Copies `from` to `to`, each chunk sent `delay` after it was read and once
// `waitWhileHeld` returns; at the end of the input it shuts down the sending
// side of `to`.
void pump(int from, int to, std::chrono::milliseconds delay, const std::function<void()> &waitWhileHeld)
{
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<Clock::time_point, QByteArray>> queue;
    bool ended = false;
    std::thread sender([&] {
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ended || !queue.empty(); });
            if (queue.empty())
                break;
            auto [due, chunk] = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            std::this_thread::sleep_until(due);
            waitWhileHeld();
            if (!LoopbackTcpServer::sendAll(to, chunk))
                break;
        }
        ::shutdown(to, SHUT_WR);
    });
    char buffer[256 * 1024];
    for (ssize_t count; (count = ::recv(from, buffer, sizeof buffer, 0)) > 0;) {
        std::lock_guard lock(mutex);
        queue.emplace_back(Clock::now() + delay, QByteArray(buffer, count));
        changed.notify_one();
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    changed.notify_one();
    sender.join();
}

} // namespace

DelayRelay::DelayRelay(int targetPort, std::chrono::milliseconds delayEachWay)
    : m_targetPort(targetPort)
    , m_delay(delayEachWay)
    , m_server(std::make_unique<LoopbackTcpServer>([this](int socket) { relay(socket); }))
{
}

DelayRelay::~DelayRelay()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_released.notify_all();
        for (const int socket : m_targetSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // Cuts the client sides and joins the relaying threads.
    m_server.reset();
}

void DelayRelay::relay(int clientSocket)
{
    const int target = LoopbackTcpServer::connectTo(m_targetPort);
    if (target < 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_targetSockets.push_back(target);
        if (m_stopping)
            ::shutdown(target, SHUT_RDWR);
    }
    sendEachChunkAtOnce(target);
    sendEachChunkAtOnce(clientSocket);
    const auto waitWhileHeld = [this] { this->waitWhileHeld(); };
    std::thread upstream([&] { pump(clientSocket, target, m_delay, waitWhileHeld); });
    pump(target, clientSocket, m_delay, waitWhileHeld);
    // The target closed: the client's side goes too, so that both pumps end.
    ::shutdown(clientSocket, SHUT_RDWR);
    upstream.join();
    std::lock_guard lock(m_mutex);
    m_targetSockets.remove(target);
    ::close(target);
}

void DelayRelay::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void DelayRelay::release()
{
    std::lock_guard lock(m_mutex);
    m_held = false;
    m_released.notify_all();
}

void DelayRelay::waitWhileHeld()
{
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [this] { return !m_held || m_stopping; });
}
