/*
 * Creates folders with mkdir itself, so each new one gets mode 0700 as it is made, and reaches
 * missing parents by recursion.
 */
#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>

namespace DataFolder {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ottavel");
}

bool create(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (::mkdir(QFile::encodeName(absolute).constData(), 0700) == 0)
        return true;
    // An entry already at that name counts only when it is a folder.
    if (errno == EEXIST)
        return QFileInfo(absolute).isDir();
    // Only a missing parent is worth making; the root has no parent to make.
    if (errno != ENOENT || absolute == QDir::rootPath())
        return false;
    const QString parent = QFileInfo(absolute).path();
    if (!create(parent))
        return false;
    // Another process may have made it in the meantime: that is success too.
    return ::mkdir(QFile::encodeName(absolute).constData(), 0700) == 0 || QFileInfo(absolute).isDir();
}

} // namespace DataFolder
