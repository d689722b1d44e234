#include "platform/PickerFolder.h"

#include <QDir>

namespace PickerFolder {

QUrl start()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

QUrl resolved(const QUrl &picked, const QUrl &folder)
{
    if (!picked.isRelative())
        return picked;
    // The picker may also give its folder without a scheme.
    const QString folderPath = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    if (!QDir::isAbsolutePath(folderPath))
        return picked;
    return QUrl::fromLocalFile(QDir(folderPath).filePath(picked.path()));
}

} // namespace PickerFolder
