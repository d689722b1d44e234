#include "support/ReservedLoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ReservedLoopbackPort::ReservedLoopbackPort()
    : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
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
    return ReservedLoopbackPort().port();
}
