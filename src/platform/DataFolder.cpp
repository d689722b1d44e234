#include "platform/DataFolder.h"

#include <QStandardPaths>

namespace DataFolder {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ottavel");
}

} // namespace DataFolder
