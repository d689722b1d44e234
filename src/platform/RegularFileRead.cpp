/*
 * Reads a whole file through one descriptor: it is opened without blocking, checked to be a
 * regular file and checked for size, then read in a loop up to one byte past the limit. The
 * descriptor closes on every return.
 */
#include "platform/RegularFileRead.h"

#include "platform/NonBlockingOpen.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RegularFileRead failed(int error)
{
    return {RegularFileRead::Outcome::Failed, {}, qt_error_string(error)};
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

RegularFileRead RegularFileRead::read(const QString &path, qint64 maxBytes)
{
    struct stat status {};
    // The Descriptor closes the file on every return below.
    const Descriptor fd(openWithoutBlocking(path, status));
    if (fd.get() < 0)
        return failed(errno);
    if (!S_ISREG(status.st_mode))
        return {Outcome::NotRegular, {}, {}};
    // This refusal comes before the buffer is allocated, so a huge file never costs a buffer of
    // its size.
    if (status.st_size > maxBytes)
        return {Outcome::TooLarge, {}, {}};

    // One byte past the limit tells a file that grew since fstat.
    QByteArray data(maxBytes + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total < data.size()) {
        const ssize_t got = ::read(fd.get(), data.data() + total, size_t(data.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(errno);
        if (got == 0)
            break;
        total += got;
    }
    // With maxBytes 100 the buffer holds 101 bytes: a 100-byte file ends on a zero read with total
    // 100, while one grown to 150 fills all 101 and lands here.
    if (total > maxBytes)
        return {Outcome::TooLarge, {}, {}};
    data.truncate(total);
    return {Outcome::Read, std::move(data), {}};
}
