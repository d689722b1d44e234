/*
 * Classifies a picked file by the content type QMimeDatabase detects and chooses the extension its
 * upload is named with. fileName then hands both to timestampedFileName.
 */
#include "media/PhotoLibraryItem.h"

#include "media/TimestampedFileName.h"

#include <QFileInfo>
#include <QMimeDatabase>

using namespace Qt::StringLiterals;

namespace {

bool isPhotoOrVideo(const QMimeType &type)
{
    return type.name().startsWith("image/"_L1) || type.name().startsWith("video/"_L1);
}

QString extensionFor(const QMimeType &type, const QString &path, bool isVideo)
{
    // Lower-cased before the check, so "IMG.MOV" yields "mov", which is kept when the type lists
    // it.
    const QString own = QFileInfo(path).suffix().toLower();
    if (!own.isEmpty() && type.suffixes().contains(own))
        return own;
    if (!type.preferredSuffix().isEmpty())
        return type.preferredSuffix();
    return isVideo ? u"mov"_s : u"jpg"_s;
}

} // namespace

PhotoLibraryItem PhotoLibraryItem::fromFile(const QString &path)
{
    PhotoLibraryItem item;
    item.path = path;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // A file of no image or video type, such as text, counts as a photo named with "jpg". isVideo
    // stays false.
    if (!isPhotoOrVideo(type)) {
        item.fileExtension = u"jpg"_s;
        return item;
    }
    item.isVideo = type.name().startsWith("video/"_L1);
    item.fileExtension = extensionFor(type, path, item.isVideo);
    return item;
}

QString PhotoLibraryItem::fileName(const QString &photoPrefix, const QDateTime &when) const
{
    return timestampedFileName(isVideo ? u"video"_s : photoPrefix, fileExtension, when);
}
