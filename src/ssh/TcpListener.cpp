/*
 * Opens one listening socket per address the bind host resolves to, keeping those that bind and
 * giving up on a taken port. The addrinfo list is owned by a unique_ptr that frees it with
 * freeaddrinfo, and the bound sockets stay in m_sockets until the destructor closes them.
 */
#include "ssh/TcpListener.h"

#include "ssh/NetworkError.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace {

constexpr int backlog = 64;

using AddressList = std::unique_ptr<addrinfo, void (*)(addrinfo *)>;

AddressList resolve(const QString &bindHost, qint64 port)
{
    QString host = bindHost;
    // "[::1]" becomes "::1", the form getaddrinfo takes.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *addresses = nullptr;
    const int status =
        ::getaddrinfo(host.toUtf8().constData(), std::to_string(port).c_str(), &hints, &addresses);
    if (status != 0)
        throw NetworkError(NetworkError::Kind::UnresolvedHostName, QString::fromUtf8(::gai_strerror(status)));
    return AddressList(addresses, &::freeaddrinfo);
}

// A listening socket on the address, or the errno of the step that failed.
int listenOn(const addrinfo &address, bool onlyThisFamily, int &error)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // With both families bound, the IPv6 socket must not claim IPv4 too.
    if (address.ai_family == AF_INET6 && onlyThisFamily)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    // Either failure closes the socket and reports the errno of the step that failed.
    if (::bind(fd, address.ai_addr, address.ai_addrlen) != 0 || ::listen(fd, backlog) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TcpListener::TcpListener(const QString &bindHost, qint64 port)
{
    const AddressList addresses = resolve(bindHost, port);
    // IPV6_V6ONLY is set only when more than one address resolved; a lone IPv6 address keeps the
    // system's default.
    const bool several = addresses->ai_next != nullptr;
    int firstError = 0;
    for (const addrinfo *address = addresses.get(); address; address = address->ai_next) {
        int error = 0;
        const int fd = listenOn(*address, several, error);
        if (fd >= 0) {
            m_sockets.append(fd);
            continue;
        }
        // The first error seen is kept, but EADDRINUSE replaces any earlier one so that a taken
        // port is what gets reported.
        if (!firstError || error == EADDRINUSE)
            firstError = error;
        // The check below then closes the sockets already bound.
        if (error == EADDRINUSE)
            break;
    }
    if (m_sockets.isEmpty() || firstError == EADDRINUSE) {
        for (const int fd : std::as_const(m_sockets))
            ::close(fd);
        throw std::system_error(std::error_code(firstError, std::generic_category()));
    }
}

TcpListener::~TcpListener()
{
    for (const int fd : std::as_const(m_sockets))
        ::close(fd);
}

qint64 TcpListener::boundPort() const
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    // m_sockets is never empty here: the constructor throws when nothing bound.
    if (::getsockname(m_sockets.first(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

int TcpListener::accept(int listeningSocket)
{
    // The peer's address is not needed, so none is asked for.
    const int fd = ::accept4(listeningSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}
