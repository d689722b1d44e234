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

bool failed(int *errorNumber, int failure)
{
    if (errorNumber)
        *errorNumber = failure ? failure : EIO;
    return false;
}

// What stands at the name, for one that is not a regular file; `otherwise`
// when it is one, or is gone.
StoreSetAside::Flaw kindAt(const QString &path, StoreSetAside::Flaw otherwise)
{
    struct stat status {};
    if (::lstat(nativePath(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return otherwise;
    if (S_ISLNK(status.st_mode))
        return StoreSetAside::Flaw::link;
    if (S_ISFIFO(status.st_mode))
        return StoreSetAside::Flaw::pipe;
    if (S_ISDIR(status.st_mode))
        return StoreSetAside::Flaw::folder;
    return StoreSetAside::Flaw::otherKind;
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

// Replaces the file at `path` through a new file beside it, in a folder that
// exists.
bool replaceFile(const QString &path, const QByteArray &bytes, int *errorNumber)
{
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    moveAsideUnlessRegular(absolutePath);
    QByteArray temporary;
    const int fd = createLockedTemporary(nativePath(absolutePath), temporary);
    if (fd < 0)
        return failed(errorNumber, errno);
    QFile file;
    // A write error keeps the system's reason in errno; one that Qt alone
    // saw (a short write) is told as a full disk, which is what causes it.
    errno = 0;
    bool written = adopt(file, fd, QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    int failure = written ? 0 : (errno ? errno : ENOSPC);
    if (written && ::fsync(fd) != 0) {
        written = false;
        failure = errno;
    }
    // Renamed while still open, so the lock is held until the new file has
    // the store file's name.
    if (written && ::rename(temporary.constData(), nativePath(absolutePath).constData()) == 0) {
        file.close();
        return true;
    }
    if (written)
        failure = errno;
    file.close();
    ::unlink(temporary.constData());
    return failed(errorNumber, failure);
}

// "<name>.unreadable-<UTC time>", with a counter when that name is taken.
QString asideName(const QString &path)
{
    const QString stem = path + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = stem;
    for (int counter = 2; isTaken(target); ++counter)
        target = stem + u'-' + QString::number(counter);
    return target;
}

} // namespace

std::optional<QByteArray> read(const QString &path, qint64 maxBytes, std::optional<StoreSetAside> *notRead)
{
    std::optional<StoreSetAside> ignored;
    std::optional<StoreSetAside> &flaw = notRead ? *notRead : ignored;
    flaw.reset();
    // O_NOFOLLOW refuses a link at the name; O_NONBLOCK keeps a planted pipe
    // from blocking the open.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    if (fd < 0) {
        if (openError != ENOENT)
            flaw = StoreSetAside{.path = path, .flaw = kindAt(path, StoreSetAside::Flaw::unreadable),
                                 .errorNumber = openError};
        if (flaw && flaw->flaw != StoreSetAside::Flaw::unreadable)
            keepAside(path, *flaw);
        return std::nullopt;
    }
    QFile file;
    if (!adopt(file, fd, QIODevice::ReadOnly)) {
        flaw = StoreSetAside{.path = path, .flaw = StoreSetAside::Flaw::unreadable, .errorNumber = EIO};
        return std::nullopt;
    }
    const auto setAside = [&](StoreSetAside::Flaw why) {
        file.close();
        flaw = StoreSetAside{.path = path, .flaw = why, .bound = maxBytes};
        keepAside(path, *flaw);
        return std::nullopt;
    };
    if (!isRegularFile(fd))
        return setAside(kindAt(path, StoreSetAside::Flaw::otherKind));
    if (file.size() > maxBytes)
        return setAside(StoreSetAside::Flaw::tooLarge);
    // A read allocates all it asks for, so it asks for the size the file
    // has; the byte past it tells a file that grew since, which is read on
    // up to one byte past the bound.
    const qint64 size = file.size();
    errno = 0;
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size)
        bytes += file.read(maxBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError) {
        flaw = StoreSetAside{.path = path, .flaw = StoreSetAside::Flaw::unreadable, .errorNumber = errno ? errno : EIO};
        return std::nullopt;
    }
    if (bytes.size() > maxBytes)
        return setAside(StoreSetAside::Flaw::tooLarge);
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes, int *errorNumber)
{
    if (!DataFolder::create(QFileInfo(path).absolutePath())) {
        // Something other than a folder stands at its name, or above it.
        const int failure = errno == EEXIST ? ENOTDIR : errno;
        return failed(errorNumber, failure);
    }
    return replaceFile(path, bytes, errorNumber);
}

bool replace(const QString &path, const QByteArray &bytes, QString *error)
{
    int errorNumber = 0;
    if (replaceFile(path, bytes, &errorNumber))
        return true;
    if (error)
        *error = qt_error_string(errorNumber);
    return false;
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

void keepAside(const QString &path, StoreSetAside &kept)
{
    kept.keptAs = moveAside(path);
}

QString moveAside(const QString &path)
{
    if (!isTaken(path))
        return {};
    const QString target = asideName(path);
    // rename(2) moves a link itself; QFile::rename would copy through it when
    // a plain rename fails.
    return ::rename(nativePath(path).constData(), nativePath(target).constData()) == 0 ? target : QString();
}

QString keepCopy(const QString &path, const QByteArray &bytes)
{
    const QString target = asideName(path);
    return write(target, bytes) ? target : QString();
}

} // namespace StoreFile
