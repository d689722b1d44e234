/*
 * Checks how TerminalAttachment turns clipboard contents and picked file locations into
 * attachments. From the clipboard it takes one kind only, and names text, web addresses and images
 * after a fixed moment. From locations it keeps only regular files that open, recording their path
 * and size without reading their bytes. Every case builds its input, makes the attachments, then
 * compares names, data and sizes.
 */
#include "terminal/TerminalAttachment.h"
#include "terminal/TerminalTestPrinters.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Clipboard names carry this moment as date and time, so 2024-03-05 07:08:09 shows up as
// 20240305_070809 in every expected name.
const QDateTime someMoment(QDate(2024, 3, 5), QTime(7, 8, 9));

QImage redImage()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

// The first kind the clipboard holds decides, also when it gives nothing.
TEST(TerminalAttachment, ClipboardGivesItsFirstKind)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"notes.md"_s);
    ASSERT_TRUE(writeLocalFile(file, "# notes\n"));

    struct Case
    {
        const char *name;
        std::function<void(QMimeData &)> fill;
        QStringList expectedNames;
        QList<QByteArray> expectedData;
    };
    // An empty expectedData skips the byte checks, so the file and image cases compare names only.
    const QList<Case> cases = {
        {"text", [](QMimeData &data) { data.setText(u"h\u00e9llo\n"_s); }, {u"clipboard_20240305_070809.txt"_s},
         {"h\xc3\xa9llo\n"}},
        {"white space counts as text", [](QMimeData &data) { data.setText(u" "_s); },
         {u"clipboard_20240305_070809.txt"_s}, {" "}},
        {"nothing", [](QMimeData &) {}, {}, {}},
        {"empty text", [](QMimeData &data) { data.setText(QString()); }, {}, {}},
        {"web address before text",
         [](QMimeData &data) {
             // The space is percent-encoded in the .url body, so it reads a%20b.
             data.setUrls({QUrl(u"https://example.com/a b"_s)});
             data.setText(u"ignored"_s);
         },
         {u"clipboard_url_20240305_070809.url"_s}, {"https://example.com/a%20b"}},
        {"file and an unreadable one",
         [&](QMimeData &data) {
             // The missing file is skipped rather than failing the pick, so only notes.md remains.
             data.setUrls({QUrl::fromLocalFile(folder.filePath(u"gone"_s)), QUrl::fromLocalFile(file)});
         },
         {u"notes.md"_s}, {}},
        {"only unreadable files: final, not the text",
         [&](QMimeData &data) {
             // A folder is the only location here, so the result is empty, yet the text is still
             // not used: file locations, once present, decide the kind.
             data.setUrls({QUrl::fromLocalFile(folder.path())});
             data.setText(u"ignored"_s);
         },
         {}, {}},
        {"image before text",
         [](QMimeData &data) {
             data.setImageData(redImage());
             data.setText(u"ignored"_s);
         },
         {u"clipboard_image_20240305_070809.png"_s}, {}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QMimeData data;
        testCase.fill(data);
        const QList<TerminalAttachment> attachments = TerminalAttachment::fromClipboard(&data, someMoment);
        QStringList names;
        for (const TerminalAttachment &attachment : attachments)
            names.append(attachment.filename);
        EXPECT_EQ(names, testCase.expectedNames);
        // The loop stops at the shorter list, so fewer attachments than expected data never
        // indexes past the end.
        for (qsizetype i = 0; i < testCase.expectedData.size() && i < attachments.size(); ++i) {
            EXPECT_EQ(attachments[i].data, testCase.expectedData[i]);
            // For in-memory attachments the size is the byte count, for example 7 for the UTF-8
            // "héllo\n".
            EXPECT_EQ(attachments[i].size, quint64(testCase.expectedData[i].size()));
        }
    }
}

TEST(TerminalAttachment, ClipboardImageIsSentAsPNG)
{
    QMimeData data;
    data.setImageData(redImage());
    const QList<TerminalAttachment> attachments = TerminalAttachment::fromClipboard(&data, someMoment);
    ASSERT_EQ(attachments.size(), 1);
    QImage decoded;
    // Decoding as PNG, then checking size and a pixel, shows the image was encoded losslessly.
    ASSERT_TRUE(decoded.loadFromData(attachments.first().data, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(3, 2));
    EXPECT_EQ(decoded.pixelColor(0, 0), QColor(Qt::red));
}

// Picked files are named, not read: only regular files that open are kept,
// so a FIFO never blocks the pick and a folder is not sent.
TEST(TerminalAttachment, OnlyReadableRegularFilesAreKept)
{
    QTemporaryDir folder;
    const QString regular = folder.filePath(u"data.bin"_s);
    ASSERT_TRUE(writeLocalFile(regular, QByteArray(5000, 'x')));
    const QString linked = folder.filePath(u"link"_s);
    ASSERT_TRUE(QFile::link(regular, linked));
    const QString fifo = folder.filePath(u"fifo"_s);
    // Opening a FIFO for reading would wait for a writer.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString dangling = folder.filePath(u"dangling"_s);
    ASSERT_TRUE(QFile::link(folder.filePath(u"nowhere"_s), dangling));

    // Only the regular file and the link to it survive, in input order; the FIFO, folder, dangling
    // link and /dev/zero device are dropped.
    const QList<TerminalAttachment> attachments = TerminalAttachment::fromLocations(
        {QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(regular), QUrl::fromLocalFile(folder.path()),
         QUrl::fromLocalFile(dangling), QUrl::fromLocalFile(linked), QUrl::fromLocalFile(u"/dev/zero"_s)},
        someMoment);
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].localPath, regular);
    EXPECT_EQ(attachments[0].filename, u"data.bin"_s);
    EXPECT_EQ(attachments[0].size, 5000u);
    EXPECT_TRUE(attachments[0].data.isEmpty()) << "a file is streamed, never read whole";
    // The link keeps its own name but reports its target's 5000 bytes.
    EXPECT_EQ(attachments[1].filename, u"link"_s);
    EXPECT_EQ(attachments[1].size, 5000u);
}
