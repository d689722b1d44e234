#include "platform/StoreFile.h"

#include "platform/DataFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The new file's name: the store file's name, a marker that no one would
// give a file of their own, and mkostemp's six letters and digits. Only
// names of exactly this form are ever removed as abandoned writes.
constexpr QStringView temporaryMarker = u".ottavel-new-";
constexpr qsizetype temporaryRandomLength = 6;
constexpr qsizetype temporarySuffixLength = temporaryMarker.size() + temporaryRandomLength;

bool isTemporarySuffix(QStringView suffix)
{
    return suffix.size() == temporarySuffixLength && suffix.startsWith(temporaryMarker)
           && std::all_of(suffix.begin() + temporaryMarker.size(), suffix.end(), [](QChar c) {
                  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
              });
}

// A clean-up can take a new file in the moment between mkostemp and the
// lock; the writer then finds it locked or without a name, and makes another.
constexpr int temporaryAttempts = 8;

// A new file (mkostemp never goes through a link) of mode 0600 next to
// `path`, locked; its name in `temporary`. -1 with errno set on failure.
// The lock never waits, so a file system whose locks hang cannot hang a save.
int createLockedTemporary(const QByteArray &path, QByteArray &temporary)
{
    for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
        temporary = path + temporaryMarker.toLatin1() + "XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Where the file system has no locks, a clean-up cannot take one
        // either and removes nothing.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK)
            return fd;
        struct stat status {};
        if (locked && ::fstat(fd, &status) == 0 && status.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Removes the file at `path` when it is a regular file of this user with no
// other name (a new file has one until it is renamed; a hard link made by
// hand has two) that nobody holds locked, and still the file that was opened.
void removeIfAbandoned(const QByteArray &path)
{
    // O_NOFOLLOW refuses a link; O_NONBLOCK keeps a pipe from blocking.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
        && opened.st_nlink == 1
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlink(path.constData());
    ::close(fd);
}

} // namespace

std::optional<QByteArray> read(const QString &path, qint64 maxBytes)
{
    // O_NOFOLLOW refuses a link at the name; O_NONBLOCK keeps a planted pipe
    // from blocking the open.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
        moveAside(path);
    QFile file;
    if (fd < 0 || !adopt(file, fd, QIODevice::ReadOnly))
        return std::nullopt;
    if (!isRegularFile(fd) || file.size() > maxBytes) {
        file.close();
        moveAside(path);
        return std::nullopt;
    }
    // A read allocates all it asks for, so it asks for the size the file
    // has; the byte past it tells a file that grew since, which is read on
    // up to one byte past the bound.
    const qint64 size = file.size();
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size)
        bytes += file.read(maxBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.size() > maxBytes) {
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
    QByteArray temporary;
    const int fd = createLockedTemporary(nativePath(absolutePath), temporary);
    if (fd < 0)
        return failed(error, qt_error_string(errno));
    QFile file;
    const bool written = adopt(file, fd, QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
                         && file.flush() && ::fsync(fd) == 0 && file.error() == QFileDevice::NoError;
    // Renamed while still open, so the lock is held until the new file has
    // the store file's name.
    const bool renamed = written && ::rename(temporary.constData(), nativePath(absolutePath).constData()) == 0;
    const int failure = errno;
    const QString fileError = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    file.close();
    if (renamed)
        return true;
    ::unlink(temporary.constData());
    return failed(error, !fileError.isEmpty() ? fileError : qt_error_string(failure));
}

void removeAbandonedWrites(const QString &folder, const std::function<bool(QStringView name)> &isStoreName)
{
    // System also lists pipes and dangling links, which are looked at like
    // any other file and left alone.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QStringView view(name);
        if (view.size() > temporarySuffixLength && isTemporarySuffix(view.last(temporarySuffixLength))
            && isStoreName(view.chopped(temporarySuffixLength)))
            removeIfAbandoned(nativePath(folder + u'/' + name));
    }
}

void removeAbandonedWrites(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    removeAbandonedWrites(info.absolutePath(), [&name](QStringView candidate) { return candidate == name; });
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
