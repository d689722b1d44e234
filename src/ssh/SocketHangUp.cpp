/*
 * Drains a failed session's socket without blocking until end of stream, a reset, or nothing more
 * to read.
 */
#include "ssh/SocketHangUp.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

bool SocketHangUp::hasHungUp(int socket)
{
    char sink[4096];
    for (long left = 64 * 1024; left > 0; left -= long(sizeof sink)) {
        const ssize_t count = ::recv(socket, sink, sizeof sink, MSG_DONTWAIT);
        if (count == 0)
            return true;
        // EAGAIN (nothing waiting yet) or any other error counts as no hang-up.
        if (count < 0)
            return errno == ECONNRESET;
    }
    return false;
}
