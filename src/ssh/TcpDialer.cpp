/*
 * Resolves the name on a detached thread, then dials each resolved address in turn with
 * non-blocking connects that share one deadline. The resolver thread and the waiting caller share
 * a Resolution through a shared_ptr, so a cancelled wait can return while the thread finishes
 * later. Each connect also polls the cancellation's wake-up descriptor, and a connected socket is
 * made blocking again with TCP_NODELAY before it is returned.
 */
#include "ssh/TcpDialer.h"

#include "ssh/NetworkError.h"
#include "ssh/SSHCancellation.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The outcome of one getaddrinfo call, shared with the thread that makes it.
struct Resolution
{
    // Guards done, status and addresses: the resolver thread writes them while the caller's wait
    // predicate reads done.
    std::mutex mutex;
    bool done = false;
    int status = 0;
    addrinfo *addresses = nullptr;

    // Whichever side drops the last reference frees the list, so a resolution that ends after a
    // cancelled wait still releases it.
    ~Resolution()
    {
        if (addresses)
            ::freeaddrinfo(addresses);
    }
};

NetworkError resolutionError(int status)
{
    const QString text = QString::fromUtf8(::gai_strerror(status));
    // Family, socket-type and service errors concern the request rather than the name; every other
    // status is reported as an unresolved name.
    switch (status) {
    case EAI_FAMILY:
    case EAI_SOCKTYPE:
    case EAI_SERVICE:
        return NetworkError(NetworkError::Kind::UnsupportedAddressType, text);
    default:
        return NetworkError(NetworkError::Kind::UnresolvedHostName, text);
    }
}

std::shared_ptr<Resolution> resolve(const QString &host, qint64 port,
                                    const std::shared_ptr<SSHCancellation> &cancellation)
{
    auto resolution = std::make_shared<Resolution>();
    // Name and port are copied into the lambda because the thread may outlive this call and its
    // arguments.
    std::thread([resolution, cancellation, node = host.toStdString(), service = std::to_string(port)] {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo *addresses = nullptr;
        const int status = ::getaddrinfo(node.c_str(), service.c_str(), &hints, &addresses);
        {
            std::lock_guard lock(resolution->mutex);
            resolution->status = status;
            resolution->addresses = addresses;
            resolution->done = true;
        }
        // Wakes the waitUntil below so that it checks done again.
        cancellation->notify();
    }).detach();

    cancellation->waitUntil([&resolution] {
        std::lock_guard lock(resolution->mutex);
        return resolution->done;
    });
    // Cancellation wins even when resolution also finished.
    cancellation->throwIfCancelled();
    if (resolution->status != 0)
        throw resolutionError(resolution->status);
    return resolution;
}

int remainingMilliseconds(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already passed gives 0, so poll does not wait, and a connection not yet made ends
    // with ETIMEDOUT.
    return left > 0 ? static_cast<int>(left) : 0;
}

// One connection attempt; returns the socket or -1 with the cause in errno.
int connectTo(const addrinfo &address, Clock::time_point deadline, SSHCancellation &cancellation)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0)
        return -1;
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd fds[] = {{fd, POLLOUT, 0}, {cancellation.wakeupFd(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, remainingMilliseconds(deadline));
            socklen_t length = sizeof error;
            // A result of 0 means the deadline passed; otherwise a cancellation wake-up is checked
            // before the socket, and SO_ERROR then gives the connect's own outcome, 0 when it
            // connected.
            if (ready == 0)
                error = ETIMEDOUT;
            else if (cancellation.isCancelled())
                error = ECANCELED;
            else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Keystrokes go out at once instead of waiting to be coalesced.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

int TcpDialer::connect(const QString &host, qint64 port, const std::shared_ptr<SSHCancellation> &cancellation,
                       std::chrono::milliseconds timeout)
{
    if (port < 1 || port > 65535)
        throw std::out_of_range("Port " + std::to_string(port) + " is not a valid TCP port.");
    const auto deadline = Clock::now() + timeout;
    const auto resolution = resolve(host, port, cancellation);

    // Stays EHOSTUNREACH only when the address list is empty.
    int lastError = EHOSTUNREACH;
    for (const addrinfo *address = resolution->addresses; address; address = address->ai_next) {
        const int fd = connectTo(*address, deadline, *cancellation);
        if (fd >= 0)
            return fd;
        lastError = errno;
        cancellation->throwIfCancelled();
        // A time-out means the shared deadline is over, so later addresses would get no time
        // either.
        if (lastError == ETIMEDOUT)
            break;
    }
    throw NetworkError(NetworkError::Kind::ConnectFailed, QString::fromUtf8(std::strerror(lastError)), lastError);
}
