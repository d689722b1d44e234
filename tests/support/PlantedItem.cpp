#include "support/PlantedItem.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

QList<PlantedItem> nonRegularItems()
{
    return {
        {"link to a file", [](const QString &path, const QString &decoy) { return QFile::link(decoy, path); }, S_IFLNK},
        {"dangling link",
         [](const QString &path, const QString &decoy) { return QFile::link(decoy + QStringLiteral(".gone"), path); },
         S_IFLNK},
        {"named pipe",
         [](const QString &path, const QString &) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         S_IFIFO},
        {"folder", [](const QString &path, const QString &) { return QDir().mkdir(path); }, S_IFDIR},
    };
}

PlantedItem hardLinkToDecoy()
{
    return {"hard link to a file",
            [](const QString &path, const QString &decoy) {
                return ::link(QFile::encodeName(decoy).constData(), QFile::encodeName(path).constData()) == 0;
            },
            S_IFREG};
}
