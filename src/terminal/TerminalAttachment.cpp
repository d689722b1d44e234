/*
 * Builds terminal attachments from the clipboard or from URLs, each either bytes held in memory or
 * the path of a local regular file, both with their size. fromClipboard tries URLs first, then one
 * image encoded as PNG with JPEG as fallback, then plain text; generated file names come from
 * timestampedFileName with the caller's time. Entries that cannot be read or encoded are dropped
 * rather than reported.
 */
#include "terminal/TerminalAttachment.h"

#include "platform/NonBlockingOpen.h"
#include "media/TimestampedFileName.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace {

constexpr int jpegQuality = 92;

struct EncodedImage
{
    QByteArray data;
    QString extension;
};

QByteArray encoded(const QImage &image, const char *format, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // A failed save returns an empty array, which encodedImage takes as failure.
    if (!image.save(&buffer, format, quality))
        return {};
    return data;
}

std::optional<EncodedImage> encodedImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // PNG is tried first at its default quality (-1); JPEG at quality 92 is used only when PNG
    // encoding yields nothing.
    if (QByteArray png = encoded(image, "PNG", -1); !png.isEmpty())
        return EncodedImage{std::move(png), u"png"_s};
    if (QByteArray jpeg = encoded(image, "JPEG", jpegQuality); !jpeg.isEmpty())
        return EncodedImage{std::move(jpeg), u"jpg"_s};
    return std::nullopt;
}

} // namespace

TerminalAttachment TerminalAttachment::bytes(QByteArray data, QString filename)
{
    TerminalAttachment attachment;
    // The size is taken before the data is moved out of the argument.
    attachment.size = quint64(data.size());
    attachment.data = std::move(data);
    attachment.filename = std::move(filename);
    return attachment;
}

std::optional<TerminalAttachment> TerminalAttachment::localFile(const QString &path, QString filename)
{
    // Only a regular file: a FIFO would wait for a writer, a device would
    // never end.
    const std::optional<qint64> size = readableRegularFileSize(path);
    // An unreadable or non-regular path yields no attachment; the file is not read here, only its
    // path and size are kept.
    if (!size)
        return std::nullopt;
    TerminalAttachment attachment;
    attachment.localPath = path;
    attachment.filename = std::move(filename);
    attachment.size = quint64(*size);
    return attachment;
}

std::optional<TerminalAttachment> TerminalAttachment::fromLocation(const QUrl &location, const QDateTime &when)
{
    if (location.isLocalFile()) {
        const QString path = location.toLocalFile();
        return localFile(path, QFileInfo(path).fileName());
    }
    // A URL that is not a local file becomes its fully encoded text as bytes, under a generated
    // name with the url extension.
    return bytes(location.toString(QUrl::FullyEncoded).toUtf8(), timestampedFileName(u"clipboard_url"_s, u"url"_s, when));
}

QList<TerminalAttachment> TerminalAttachment::fromLocations(const QList<QUrl> &locations, const QDateTime &when)
{
    QList<TerminalAttachment> attachments;
    for (const QUrl &location : locations) {
        // Failed locations are skipped, so the result can be shorter than the input list.
        if (std::optional<TerminalAttachment> attachment = fromLocation(location, when))
            attachments.append(std::move(*attachment));
    }
    return attachments;
}

QList<TerminalAttachment> TerminalAttachment::fromClipboard(const QMimeData *clipboard, const QDateTime &when)
{
    if (!clipboard)
        return {};
    // URLs take precedence over any image or text in the same clipboard.
    if (clipboard->hasUrls())
        return fromLocations(clipboard->urls(), when);
    // This clipboard holds at most one image: the first image's name.
    if (clipboard->hasImage()) {
        const std::optional<EncodedImage> image = encodedImage(qvariant_cast<QImage>(clipboard->imageData()));
        // An image that cannot be encoded gives an empty list, with no fallback to the clipboard's
        // text.
        if (!image)
            return {};
        return {bytes(image->data, timestampedFileName(u"clipboard_image"_s, image->extension, when))};
    }
    const QString text = clipboard->text();
    if (!text.isEmpty())
        return {bytes(text.toUtf8(), timestampedFileName(u"clipboard"_s, u"txt"_s, when))};
    return {};
}
