#include "platform/NonBlockingOpen.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int openWithoutBlocking(const QString &path, struct stat &status)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
