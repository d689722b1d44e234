/*
 * Places each download in a folder under the user's cache location. prepare creates that folder
 * and uses lstat, so a link there is not followed. It throws unless the folder is a directory
 * owned by the effective user with no group or other permission bits. temporaryDownloadURL only
 * builds a unique path inside the folder.
 */
#include "sftp/SFTPDownloadsFolder.h"

#include "ssh/SFTPLocalFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString safeName(const QString &remoteName)
{
    if (remoteName.isEmpty())
        return u"download"_s;
    // Colons become underscores after the shared sanitizing, so "a:b" lands as "a_b".
    return SFTPLocalFileName::sanitized(remoteName).replace(u':', u'_');
}

[[noreturn]] void refuse(const QString &folder)
{
    throw std::runtime_error(
        (u"The downloads folder \u201C"_s + folder + u"\u201D is not private to you, so nothing was downloaded."_s)
            .toStdString());
}

} // namespace

namespace SFTPDownloadsFolder {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/OttavelSFTPDownloads"_s;
}

void prepare()
{
    const QString folder = path();
    const QByteArray local = QFile::encodeName(folder);
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        refuse(folder);
    // EEXIST is let through because the lstat below decides whether an existing entry may be used.
    if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST)
        refuse(folder);
    struct stat status {};
    if (::lstat(local.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & 077) != 0)
        refuse(folder);
}

QUrl temporaryDownloadURL(const QString &remoteName)
{
    const QString prefix = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'-';
    // The prefix is 37 characters (a 36-character UUID and the dash), so the name keeps
    // maximumBytes minus 37 for itself.
    const QString name = SFTPLocalFileName::shortened(safeName(remoteName), SFTPLocalFileName::maximumBytes - prefix.size());
    return QUrl::fromLocalFile(path() + u'/' + prefix + name);
}

} // namespace SFTPDownloadsFolder
