#include "ssh/SFTPLocalFileName.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SFTPLocalFileName {

QString sanitized(const QString &remoteName)
{
    if (remoteName.isEmpty() || remoteName == u"."_s || remoteName == u".."_s)
        return QString(std::max<qsizetype>(remoteName.size(), 1), u'_');
    QString name = remoteName;
    for (QChar &c : name) {
        // Other_Control covers NUL, the rest of C0, DEL and C1.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return name;
}

QString pathInFolder(const QString &folder, const QString &remoteName)
{
    return QDir(folder).filePath(sanitized(remoteName));
}

} // namespace SFTPLocalFileName
