/*
 * Path helpers over QDir: the home folder and its .ssh folder, a start folder that falls back to
 * home, and typed names resolved against home or the folder shown.
 */
#include "platform/PickerFolder.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace PickerFolder {

QString home()
{
    return QDir::homePath();
}

QString sshFolder()
{
    return QDir(home()).filePath(u".ssh"_s);
}

QString startFolder(const QString &preferred)
{
    if (!preferred.isEmpty() && QFileInfo(preferred).isDir())
        return QDir::cleanPath(QFileInfo(preferred).absoluteFilePath());
    return home();
}

QString resolved(const QString &typed, const QString &folder)
{
    if (typed.isEmpty())
        return {};
    if (typed == u"~"_s)
        return home();
    // mid(1) keeps the slash, so "~/keys/id" becomes home + "/keys/id"; cleanPath then folds any
    // "." or "..".
    if (typed.startsWith(u"~/"_s))
        return QDir::cleanPath(home() + typed.mid(1));
    if (QDir::isAbsolutePath(typed))
        return QDir::cleanPath(typed);
    return QDir::cleanPath(QDir(folder).filePath(typed));
}

} // namespace PickerFolder
