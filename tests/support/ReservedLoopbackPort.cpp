#include "support/ReservedLoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ReservedLoopbackPort::ReservedLoopbackPort(Sharing sharing)
    : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // Linux lets sockets that all set SO_REUSEADDR share a port as long as
    // at most one of them listens.
    const int reuse = sharing == Sharing::WithReusingServer ? 1 : 0;
    // Without reuse no option is set, so the default (off) stands.
    if (reuse && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0
        && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

ReservedLoopbackPort::~ReservedLoopbackPort()
{
    ::close(m_fd);
}

bool ReservedLoopbackPort::startListening()
{
    return ::listen(m_fd, 16) == 0;
}

int ReservedLoopbackPort::freePort()
{
    // The port is read from a temporary whose destructor closes the socket before the caller gets
    // the number.
    return ReservedLoopbackPort().port();
}
