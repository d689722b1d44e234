/*
 * Tests timestamped naming of saved media, and how the camera capture sheet turns photos and
 * recorded files into captured media. Every test uses one fixed local moment. The last test runs
 * only on a machine with no video input, and checks that shutter does nothing there and that
 * repeated cancels signal once.
 */
#include "media/CameraCaptureSheet.h"
#include "terminal/TerminalTestPrinters.h"
#include "media/TimestampedFileName.h"

#include <QFile>
#include <QImage>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A fixed local time, so each expected name carries the exact stamp 20240305_070809,
// year-month-day then hours-minutes-seconds.
const QDateTime someMoment(QDate(2024, 3, 5), QTime(7, 8, 9));

} // namespace

TEST(TimestampedFileName, IsPrefixLocalTimeAndExtension)
{
    EXPECT_EQ(timestampedFileName(u"photo"_s, u"jpg"_s, someMoment), u"photo_20240305_070809.jpg"_s);
    // Within one second the name repeats; there is no counter.
    EXPECT_EQ(timestampedFileName(u"scrollback"_s, u"txt"_s, someMoment.addMSecs(400)),
              u"scrollback_20240305_070809.txt"_s);
}

TEST(TimestampedFileName, NeverStepsIntoAnotherFolder)
{
    // The prefixes hold slashes, backslashes and runs of dots. The extension holds ./.. too, so
    // both parts must be cleaned.
    const QString prefixes[] = {u"../../etc/passwd"_s, u"host/name"_s, u"..\\win"_s, u".."_s, u"a...b"_s};
    for (const QString &prefix : prefixes) {
        const QString name = timestampedFileName(prefix, u"./../txt"_s, someMoment);
        EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
        EXPECT_FALSE(name.contains(u'\\')) << name.toStdString();
        // Any run of two dots is ruled out, so even "a...b" must lose it.
        EXPECT_FALSE(name.contains(u".."_s)) << name.toStdString();
    }
    // A slash in the prefix becomes an underscore, as this exact expected name shows.
    EXPECT_EQ(timestampedFileName(u"host/name"_s, u"log"_s, someMoment), u"host_name_20240305_070809.log"_s);
}

TEST(CameraCaptureSheet, PhotosAreReencodedAsJpeg)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const std::optional<CapturedMedia> media = CameraCaptureSheet::photoMedia(image, someMoment);
    ASSERT_TRUE(media);
    // JPEG data begins with the bytes FF D8 FF, so this checks the encoding itself, not just the
    // file name.
    EXPECT_TRUE(media->data.startsWith("\xff\xd8\xff"));
    EXPECT_EQ(media->suggestedFilename, u"photo_20240305_070809.jpg"_s);
    // A null image yields no media at all.
    EXPECT_FALSE(CameraCaptureSheet::photoMedia(QImage(), someMoment));
}

TEST(CameraCaptureSheet, VideosKeepTheirExtensionOrBecomeMov)
{
    QTemporaryDir folder;
    const auto write = [&](const QString &name) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("movie bytes");
        return file.fileName();
    };
    const std::optional<CapturedMedia> bare = CameraCaptureSheet::videoMedia(write(u"recording"_s), someMoment);
    ASSERT_TRUE(bare);
    // The media's data is the file's content, read back unchanged.
    EXPECT_EQ(bare->data, QByteArray("movie bytes"));
    EXPECT_EQ(bare->suggestedFilename, u"video_20240305_070809.mov"_s);
    EXPECT_EQ(CameraCaptureSheet::videoMedia(write(u"clip.mp4"_s), someMoment)->suggestedFilename,
              u"video_20240305_070809.mp4"_s);
    // A path with no file behind it yields no media.
    EXPECT_FALSE(CameraCaptureSheet::videoMedia(folder.filePath(u"missing.mov"_s), someMoment));
}

TEST(CameraCaptureSheet, WithoutACameraOnlyCancelEndsTheSheet)
{
    // The expectations below hold only when there is no video input.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    CameraCaptureSheet sheet;
    QSignalSpy cancelled(&sheet, &CameraCaptureSheet::cancelled);
    QSignalSpy captured(&sheet, &CameraCaptureSheet::captured);

    sheet.start();
    // With no camera, shutter must neither capture nor cancel.
    sheet.shutter();
    EXPECT_EQ(cancelled.count(), 0);
    sheet.cancel();
    sheet.cancel();
    // The second cancel sends no second signal: the count stays at one.
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(captured.count(), 0);
}
