/*
 * Creates local test files and folders, and gives each new one to the owner of its parent folder.
 * This lets a privileged test process write into another account's folder as if that account had
 * done it. randomBytes and fileContents are plain helpers for building and checking content.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives `path` to the owner of the folder it is in.
bool takeFolderOwner(const QString &path)
{
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        return false;
    // If the folder is already ours, nothing changes; otherwise lchown needs the privilege to give
    // the entry away, and any failure makes the caller return false.
    return folder.st_uid == ::geteuid() || ::lchown(QFile::encodeName(path).constData(), folder.st_uid, folder.st_gid) == 0;
}

} // namespace

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fresh generator per call means the same seed and size always give the same bytes.
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeLocalFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write, or a failed ownership change, counts as failure just like a failed open.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && takeFolderOwner(path);
}

bool makeLocalFolder(const QString &path)
{
    const QFileInfo folder(path);
    // An existing folder ends the recursion, and its ownership is left alone.
    if (folder.isDir())
        return true;
    // Missing parents are made first, each given to the owner of its own parent, so a chain under
    // an account's folder ends up entirely that account's.
    return makeLocalFolder(folder.absolutePath()) && QDir().mkdir(folder.absoluteFilePath())
        && takeFolderOwner(folder.absoluteFilePath());
}
