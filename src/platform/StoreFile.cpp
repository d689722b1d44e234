#include "platform/StoreFile.h"

#include "platform/DataFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace StoreFile {

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

bool isRegularFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// A planted link or pipe at the name is kept for the person to look at; the
// rename that follows would otherwise drop it silently.
void moveAsideUnlessRegular(const QString &path)
{
    struct stat status {};
    if (::lstat(nativePath(path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        moveAside(path);
}

// Takes the descriptor over: the file closes it.
bool adopt(QFile &file, int fd, QIODevice::OpenMode mode)
{
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

bool failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

std::optional<QByteArray> read(const QString &path, std::optional<qint64> maxBytes)
{
    // O_NOFOLLOW refuses a link at the name; O_NONBLOCK keeps a planted pipe
    // from blocking the open.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
        moveAside(path);
    QFile file;
    if (fd < 0 || !adopt(file, fd, QIODevice::ReadOnly))
        return std::nullopt;
    if (!isRegularFile(fd) || (maxBytes && file.size() > *maxBytes)) {
        file.close();
        moveAside(path);
        return std::nullopt;
    }
    // One byte past the bound tells a file that grew since its size was taken.
    QByteArray bytes = maxBytes ? file.read(*maxBytes + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (maxBytes && bytes.size() > *maxBytes) {
        file.close();
        moveAside(path);
        return std::nullopt;
    }
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes)
{
    return DataFolder::create(QFileInfo(path).absolutePath()) && replace(path, bytes);
}

bool replace(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    moveAsideUnlessRegular(absolutePath);
    // mkostemp makes a new file (never through a link) with mode 0600.
    QByteArray temporary = nativePath(absolutePath) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(error, qt_error_string(errno));
    QFile file;
    const bool written = adopt(file, fd, QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
                         && file.flush() && ::fsync(fd) == 0;
    int failure = errno;
    file.close();
    if (written && file.error() == QFileDevice::NoError) {
        if (::rename(temporary.constData(), nativePath(absolutePath).constData()) == 0)
            return true;
        failure = errno;
    }
    ::unlink(temporary.constData());
    return failed(error, file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(failure));
}

bool isTaken(const QString &path)
{
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

QString moveAside(const QString &path)
{
    if (!isTaken(path))
        return {};
    const QString stem = path + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = stem;
    for (int counter = 2; isTaken(target); ++counter)
        target = stem + u'-' + QString::number(counter);
    // rename(2) moves a link itself; QFile::rename would copy through it when
    // a plain rename fails.
    return ::rename(nativePath(path).constData(), nativePath(target).constData()) == 0 ? target : QString();
}

} // namespace StoreFile
