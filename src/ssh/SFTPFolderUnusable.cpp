/*
 * Builds the errors for a write whose target folder is missing or is not a folder; each text names
 * both the folder and the file.
 */
#include "ssh/SFTPFolderUnusable.h"

#include "common/VisibleText.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace {

// The ending both texts share, naming the file that couldn't be written.
QString unwritten(const QByteArray &name)
{
    return u", so "_s + VisibleText::quoted(QString::fromUtf8(name)) + u" couldn't be written into it."_s;
}

} // namespace

// Both kinds carry the noSuchFile status and, through SFTPError's naming constructor, a text that
// names its subject.
SFTPFolderUnusable::SFTPFolderUnusable(const QString &text)
    : SFTPError(noSuchFile, text)
{
}

SFTPFolderUnusable SFTPFolderUnusable::missing(const QByteArray &folder, const QByteArray &name)
{
    return SFTPFolderUnusable(u"The folder "_s + VisibleText::quoted(QString::fromUtf8(folder))
                              + u" doesn't exist on the server"_s + unwritten(name));
}

SFTPFolderUnusable SFTPFolderUnusable::notAFolder(const QByteArray &folder, const QByteArray &name)
{
    return SFTPFolderUnusable(VisibleText::quoted(QString::fromUtf8(folder)) + u" is not a folder on the server"_s
                              + unwritten(name));
}
