#include "platform/InstanceLock.h"

#include "platform/DataFolder.h"
#include "platform/StoreFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool isOwnFile(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1;
}

// What stands at the name is moved aside and a new file tried once more;
// someone planting things again in between is not chased further.
constexpr int openAttempts = 3;

} // namespace

InstanceLock::InstanceLock(const QString &folder)
    : m_path(folder + u'/' + fileName())
{
    lock(folder);
}

InstanceLock::~InstanceLock()
{
    // Closing drops the lock. The file stays: removing it would let a
    // third app lock a new file while a second still holds the old one.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString InstanceLock::fileName()
{
    return QStringLiteral("instance.lock");
}

void InstanceLock::lock(const QString &folder)
{
    if (!DataFolder::create(folder)) {
        m_errorNumber = errno;
        return;
    }
    const int fd = openOwnFile();
    if (fd < 0) {
        m_errorNumber = errno;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        m_state = State::held;
        return;
    }
    m_errorNumber = errno;
    m_state = m_errorNumber == EWOULDBLOCK ? State::heldElsewhere : State::unavailable;
    ::close(fd);
}

int InstanceLock::openOwnFile()
{
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && !isOwnFile(named) && StoreFile::moveAside(m_path).isEmpty())
            return -1;
        // O_NOFOLLOW refuses a link put there since; O_NONBLOCK keeps a pipe
        // from blocking the open.
        const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ELOOP)
                continue;
            return -1;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && isOwnFile(opened))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}
