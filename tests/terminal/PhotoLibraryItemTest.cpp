/*
 * Checks that PhotoLibraryItem::fromFile decides photo or video from a picked file's bytes, and
 * that fileName builds the saved name from a prefix, a moment and an extension. Each case writes
 * its bytes under its own name into a temporary folder, loads that path as an item, and compares
 * the path, the video flag and the name for one fixed moment. The moment appears in every expected
 * name as its date and time digits.
 */
#include "media/PhotoLibraryItem.h"
#include "terminal/TerminalTestPrinters.h"

#include "support/TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime someMoment(QDate(2024, 3, 5), QTime(7, 8, 9));

// Encodes a 2×2 red image as PNG in memory, so the photo case holds real image bytes and not just
// a header.
QByteArray pngBytes()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One picked file: the name it is written under, its bytes, and the flag and saved name the item
// must report.
struct PickedCase
{
    const char *fileName;
    QByteArray contents;
    bool isVideo;
    QString expectedName;
};

} // namespace

TEST(PhotoLibraryItem, TypeDecidesVideoAndExtension)
{
    const QByteArray mp4Start = QByteArray::fromHex("000000186674797069736f6d0000020069736f6d69736f32");
    const PickedCase cases[] = {
        {"red.png", pngBytes(), false, u"image_20240305_070809.png"_s},
        {"clip.mp4", mp4Start, true, u"video_20240305_070809.mp4"_s},
        // The type prefers ".qt"; the picked file's own extension is kept.
        {"clip.MOV", mp4Start, true, u"video_20240305_070809.mov"_s},
        {"photo.jpeg", QByteArray::fromHex("ffd8ffe000104a464946"), false, u"image_20240305_070809.jpeg"_s},
        // Content without an image or video type counts as a photo named ".jpg".
        {"notes", QByteArray("\x01\x02\x03 plain bytes"), false, u"image_20240305_070809.jpg"_s},
    };
    // QTemporaryDir removes the folder and every written file when it goes out of scope at the end
    // of the test.
    QTemporaryDir folder;
    for (const PickedCase &picked : cases) {
        SCOPED_TRACE(picked.fileName);
        const QString path = folder.filePath(QString::fromUtf8(picked.fileName));
        ASSERT_TRUE(writeLocalFile(path, picked.contents));
        const PhotoLibraryItem item = PhotoLibraryItem::fromFile(path);
        EXPECT_EQ(item.path, path);
        EXPECT_EQ(item.isVideo, picked.isVideo);
        // Every case passes "image" as the prefix, yet video cases expect "video_": the item's
        // type chooses the prefix as well as the extension.
        EXPECT_EQ(item.fileName(u"image"_s, someMoment), picked.expectedName);
    }
}
