/*
 * Both helpers open first and then inspect the descriptor with fstat, so the type and size that
 * are checked belong to the object actually opened.
 */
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
        // errno is saved across close() so the caller sees fstat's error and not one from close.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::optional<qint64> readableRegularFileSize(const QString &path)
{
    struct stat status {};
    const int fd = openWithoutBlocking(path, status);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    return qint64(status.st_size);
}
