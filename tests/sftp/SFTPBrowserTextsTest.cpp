#include "sftp/SFTPBreadcrumb.h"
#include "sftp/SFTPConflictAlert.h"
#include "sftp/SFTPDownloadDocument.h"
#include "sftp/SFTPEditableText.h"
#include "sftp/SFTPFileListModel.h"
#include "sftp/SFTPHostKeyPromptMessage.h"
#include "sftp/SFTPTransferQueueText.h"
#include "sftp/SFTPDownloadsFolder.h"
#include "platform/ByteCountText.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Separator placed between the parts of every expected detail line, subtitle and row text: a
// middle dot with one space on each side. The expected strings are built by joining parts with it.
const QString dot = u" \u00B7 "_s;

// Sets a fixed default QLocale around each test, because the expected strings hold US English
// forms such as "1.5 kB" and the short date format.
class SFTPBrowserTexts : public ::testing::Test
{
protected:
    // Sizes and dates are written the way this locale writes them.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Puts the system locale back after each test, so later suites in the same process don't
    // inherit the US English default.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Builds an entry with the fixed name "name" and path "/name", given as text and as bytes. Only
// the kind, size, permissions and date vary, which are what the detail text and row symbol tests
// change.
SFTPEntry entry(bool isDirectory, std::optional<quint64> size, std::optional<quint32> permissions,
                std::optional<QDateTime> date = {})
{
    return SFTPEntry{u"name"_s, u"/name"_s, "/name", isDirectory, false, size, permissions, date};
}

TEST_F(SFTPBrowserTexts, DetailLineJoinsTheKnownParts)
{
    // A fixed UTC instant. The expected text converts it to local time and formats it through the
    // same QLocale, so the case holds in any time zone.
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    const QString dateText = QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
    struct Case
    {
        SFTPEntry entry;
        QString expected;
    };
    // Traced cases: no size and no permissions give an em dash. 1500 bytes gives "1.5 kB", SI with
    // one decimal. Mode 0100644 shows only "644", so the file-type bits are dropped; 0104755 shows
    // "755", so the setuid bit goes too. Mode 07 shows "7" with no zero padding. A directory with
    // a size but no permissions gives an empty string, so a folder's size is never shown. The
    // largest quint64 size is expected to print as the largest qint64.
    const Case cases[] = {
        {entry(false, std::nullopt, std::nullopt), u"\u2014"_s},
        {entry(false, 1500, 0100644, date), u"1.5 kB"_s + dot + dateText + dot + u"644"_s},
        {entry(false, 0, 07), u"0 bytes"_s + dot + u"7"_s},
        {entry(false, 10, 0104755), u"10 bytes"_s + dot + u"755"_s},
        {entry(true, 4096, std::nullopt), QString()},
        {entry(true, 4096, 040700), u"700"_s},
        {entry(false, std::numeric_limits<quint64>::max(), std::nullopt),
         QLocale().formattedDataSize(std::numeric_limits<qint64>::max(), 1, QLocale::DataSizeSIFormat)},
    };
    // The streamed expected text tells which case failed, since the cases have no names.
    for (const Case &c : cases)
        EXPECT_EQ(SFTPFileListModel::entryDetailText(c.entry), c.expected) << c.expected.toStdString();
}

TEST_F(SFTPBrowserTexts, RowSymbolsFollowTheKind)
{
    // This entry is both a directory and a symlink, so "link" winning shows that the symlink check
    // comes before the directory check.
    SFTPEntry link = entry(true, std::nullopt, std::nullopt);
    link.isSymlink = true;
    EXPECT_EQ(SFTPFileListModel::rowSymbol(link), u"link"_s);
    EXPECT_EQ(SFTPFileListModel::rowSymbol(entry(true, {}, {})), u"folder.fill"_s);
    EXPECT_EQ(SFTPFileListModel::rowSymbol(entry(false, {}, {})), u"doc.text"_s);
}

TEST_F(SFTPBrowserTexts, BreadcrumbsAccumulateThePath)
{
    // Each case gives the raw byte path, the titles shown for its crumbs, and the byte path that
    // the crumb at each position leads to.
    const struct
    {
        QByteArray currentPath;
        QStringList titles;
        QList<QByteArray> paths;
    } cases[] = {
        {"/", {u"/"_s}, {"/"}},
        {"/var/log", {u"/"_s, u"var"_s, u"log"_s}, {"/", "/var", "/var/log"}},
        {"a//b/", {u"/"_s, u"a"_s, u"b"_s}, {"/", "/a", "/a/b"}},
        // A name that is not UTF-8 keeps its bytes in the crumb's path.
        {"/caf\xE9", {u"/"_s, u"caf\uFFFD"_s}, {"/", "/caf\xE9"}},
        // A server's controls and bidi marks are written out, not applied.
        {"/x/\x1b[31mevil\xE2\x80\xAE", {u"/"_s, u"x"_s, u"^[[31mevil\\u202E"_s}, {"/", "/x", "/x/\x1b[31mevil\xE2\x80\xAE"}},
    };
    // Traced cases: the root alone makes one crumb. Doubled and trailing slashes make no empty
    // crumbs. The relative "a//b/" still starts with a "/" crumb, so its paths become absolute.
    for (const auto &c : cases) {
        // Labels each failure with the path under test, because the loop shares one set of checks
        // across all cases.
        SCOPED_TRACE(c.currentPath.toStdString());
        EXPECT_EQ(SFTPBreadcrumb::titles(c.currentPath), c.titles);
        // Checks every valid crumb position in turn.
        for (qsizetype position = 0; position < c.paths.size(); ++position)
            EXPECT_EQ(SFTPBreadcrumb::path(c.currentPath, position), c.paths.at(position));
        // A position equal to the crumb count is one past the end and must give nullopt, not a
        // path.
        EXPECT_EQ(SFTPBreadcrumb::path(c.currentPath, c.paths.size()), std::nullopt) << "past the last crumb";
    }
}

// Builds a transfer item with a fixed filename and remote path. Here bytes is the optional total
// size and moved is the progress so far, which defaults to zero.
TransferItem item(TransferDirection direction, TransferState state, std::optional<quint64> bytes = {},
                  quint64 moved = 0)
{
    TransferItem made;
    made.direction = direction;
    made.filename = u"a.bin"_s;
    made.remotePath = "/srv/a.bin";
    made.bytes = bytes;
    made.transferredBytes = moved;
    made.state = state;
    return made;
}

TEST_F(SFTPBrowserTexts, QueueBannerTexts)
{
    using Kind = TransferState::Kind;
    // A download at half of 2000 bytes, expected in the subtitle as "1.0 kB of 2.0 kB".
    const auto running = item(TransferDirection::Download, Kind::Running, 2000, 1000);
    // A queue of items in these states.
    const auto queue = [](std::initializer_list<TransferState> states) {
        QList<TransferItem> items;
        for (const TransferState &state : states)
            items.append(item(TransferDirection::Upload, state));
        return items;
    };
    // These rely on Kind converting on its own to a TransferState.
    const TransferState done = Kind::Completed, cancelled = Kind::Cancelled, waiting = Kind::Queued;
    // The failure message "x" never appears in the banner texts, only the count of failed items.
    const TransferState failed = TransferState::failed(u"x"_s);
    const QString details = u"Open Queue for details"_s;
    struct Case
    {
        std::optional<TransferItem> active;
        QList<TransferItem> queue;
        QString title, subtitle;
    };
    // Traced cases: with an active item, the title names its direction and its filename wrapped in
    // isolate marks. The subtitle shows the state label, then progress, then the number of queued
    // items in the list. The queued upload of size 0 shows no progress part. With no active item,
    // the counts in the subtitle always follow the order complete, cancelled, failed, whatever the
    // order of the queue. "Failed" becomes the title only when every item failed.
    const Case cases[] = {
        {running, {running}, u"Downloading \u2068a.bin\u2069"_s, u"Running"_s + dot + u"1.0 kB of 2.0 kB"_s},
        {running, QList<TransferItem>{running} + queue({waiting, waiting}), u"Downloading \u2068a.bin\u2069"_s,
         u"Running"_s + dot + u"1.0 kB of 2.0 kB"_s + dot + u"2 waiting"_s},
        {item(TransferDirection::Upload, Kind::Queued, 0), queue({waiting}), u"Uploading \u2068a.bin\u2069"_s,
         u"Queued"_s + dot + u"1 waiting"_s},
        {std::nullopt, queue({done}), u"Transfer finished"_s, u"1 complete"_s + dot + details},
        {std::nullopt, queue({done, done, done}), u"Transfers finished"_s, u"3 complete"_s + dot + details},
        {std::nullopt, queue({waiting}), u"Transfer queued"_s, details},
        // The title counts only what waits, the subtitle what finished.
        {std::nullopt, queue({done, waiting, done, waiting}), u"2 transfers queued"_s, u"2 complete"_s + dot + details},
        {std::nullopt, queue({done, done, waiting}), u"Transfer queued"_s, u"2 complete"_s + dot + details},
        // Cancelled and failed items are counted apart from completed ones.
        {std::nullopt, queue({cancelled}), u"Transfer finished"_s, u"1 cancelled"_s + dot + details},
        {std::nullopt, queue({done, cancelled}), u"Transfers finished"_s,
         u"1 complete"_s + dot + u"1 cancelled"_s + dot + details},
        {std::nullopt, queue({failed, done, cancelled, failed}), u"Transfers finished"_s,
         u"1 complete"_s + dot + u"1 cancelled"_s + dot + u"2 failed"_s + dot + details},
        {std::nullopt, queue({failed, waiting}), u"Transfer queued"_s, u"1 failed"_s + dot + details},
        // A queue whose every transfer failed says so.
        {std::nullopt, queue({failed}), u"Transfer failed"_s, u"1 failed"_s + dot + details},
        {std::nullopt, queue({failed, failed}), u"Transfers failed"_s, u"2 failed"_s + dot + details},
    };
    // Title and subtitle are checked against the same active item and queue, so one case covers
    // both texts.
    for (const Case &c : cases) {
        EXPECT_EQ(SFTPTransferQueueText::bannerTitle(c.active, c.queue), c.title);
        EXPECT_EQ(SFTPTransferQueueText::bannerSubtitle(c.active, c.queue), c.subtitle);
    }
}

TEST_F(SFTPBrowserTexts, QueueRowDetails)
{
    using Kind = TransferState::Kind;
    // A finished download whose local copy has a private name. The row must show the remote path,
    // not this URL.
    auto done = item(TransferDirection::Download, Kind::Completed, 2000, 2000);
    done.completedFileURL = QUrl::fromLocalFile(u"/tmp/OttavelSFTPDownloads/ID-a.bin"_s);
    // The server's path, not the private name of the local copy.
    EXPECT_EQ(SFTPTransferQueueText::rowDetail(done),
              u"Download"_s + dot + u"Complete"_s + dot + u"2.0 kB"_s + dot + u"\u2068/srv/a.bin\u2069"_s);
    // An upload with no size set, and below a cancelled download of size 0. Neither row shows a
    // size part, so a zero size is left out just as an unknown one is.
    EXPECT_EQ(SFTPTransferQueueText::rowDetail(item(TransferDirection::Upload, TransferState::failed(u"x"_s))),
              u"Upload"_s + dot + u"Failed"_s + dot + u"\u2068/srv/a.bin\u2069"_s);
    EXPECT_EQ(SFTPTransferQueueText::rowDetail(item(TransferDirection::Download, Kind::Cancelled, 0)),
              u"Download"_s + dot + u"Cancelled"_s + dot + u"\u2068/srv/a.bin\u2069"_s);
    // Labels listed in the order of Kind's values from 0 upward. The loop casts each index to
    // Kind, so this list must match the enum's order.
    const QStringList labels{u"Failed"_s, u"Queued"_s, u"Preparing"_s, u"Running"_s,
                             u"Cancelling"_s, u"Complete"_s, u"Cancelled"_s};
    for (int kind = 0; kind < labels.size(); ++kind)
        EXPECT_EQ(SFTPTransferQueueText::stateLabel(TransferState(Kind(kind))), labels.at(kind));
}

TEST_F(SFTPBrowserTexts, ConflictAlertTitlesAndButtons)
{
    // One prompt is reused across cases; only its kind and existingIsDirectory change, so every
    // other field keeps its default.
    SFTPConflictPrompt prompt;
    struct Case
    {
        SFTPConflictKind kind;
        bool isFolder;
        SFTPConflictAlert expected;
    };
    // Each expected alert is a title and two button texts. A folder at the target empties the
    // first button text, and for TextSave it also changes the title. InPlaceOverwrite has an empty
    // second text.
    const Case cases[] = {
        {SFTPConflictKind::Upload, false, {u"File Already Exists"_s, u"Replace"_s, u"Keep Both"_s}},
        {SFTPConflictKind::Upload, true, {u"File Already Exists"_s, QString(), u"Keep Both"_s}},
        {SFTPConflictKind::TextSave, false, {u"Remote File Changed"_s, u"Replace Remote"_s, u"Save a Copy"_s}},
        {SFTPConflictKind::TextSave, true, {u"File Name Conflict"_s, QString(), u"Save a Copy"_s}},
        {SFTPConflictKind::InPlaceOverwrite, false, {u"Can't Replace Safely"_s, u"Overwrite"_s, QString()}},
    };
    for (const Case &c : cases) {
        prompt.kind = c.kind;
        prompt.existingIsDirectory = c.isFolder;
        EXPECT_EQ(SFTPConflictAlert::forPrompt(prompt), c.expected) << c.expected.title.toStdString();
    }
    // With no prompt at all, forPrompt still gives an alert, with a generic title.
    EXPECT_EQ(SFTPConflictAlert::forPrompt(std::nullopt).title, u"File Conflict"_s);
}

TEST_F(SFTPBrowserTexts, HostKeyMessagesNameWhoPresentedTheKey)
{
    // The target has no jump host. behindJump is a copy of it that also points at the jump host's
    // id.
    Host target;
    target.name = u"web"_s;
    Host jump;
    jump.id = QUuid::createUuid();
    jump.name = u"bastion"_s;
    Host behindJump = target;
    behindJump.jumpHostID = jump.id;
    const auto request = [](SSHHostKeyPromptRole role, const QString &name) {
        return SSHHostKeyPromptRequest{{QUuid(), role, name, u"10.0.0.1"_s, 2222, u"ana"_s}, u"SHA256:abc"_s};
    };
    const QString tail = u"\n\nTrust it only if it matches what you expect. It will be remembered for future "
                         u"connections to this saved host."_s;
    // The user and the address each sit in isolate marks; the port is not wrapped.
    const QString address = u"(\u2068ana\u2069@\u206810.0.0.1\u2069:2222)"_s;
    // Three wordings are checked: a direct target, a jump host being verified (which also names
    // the target behind it), and a target reached through a jump host. Each pairs a request role
    // with whether a jump host is passed.
    EXPECT_EQ(sftpHostKeyPromptMessage(request(SSHHostKeyPromptRole::TargetHost, u"web"_s), target, std::nullopt),
              u"You are browsing files on \u201C\u2068web\u2069\u201D "_s + address
                  + u" for the first time.\n\nThe target host presented this host key fingerprint:\n\nSHA256:abc"_s
                  + tail);
    EXPECT_EQ(sftpHostKeyPromptMessage(request(SSHHostKeyPromptRole::JumpHost, u"bastion"_s), behindJump, jump),
              u"Ottavel is connecting to jump host \u201C\u2068bastion\u2069\u201D "_s + address
                  + u" before opening files on \u201C\u2068web\u2069\u201D.\n\nThe jump host presented this host key "
                    u"fingerprint:\n\nSHA256:abc"_s
                  + tail);
    EXPECT_EQ(sftpHostKeyPromptMessage(request(SSHHostKeyPromptRole::TargetHost, u"web"_s), behindJump, jump),
              u"Ottavel connected through jump host \u201C\u2068bastion\u2069\u201D and is now verifying target host "
              u"\u201C\u2068web\u2069\u201D "_s
                  + address
                  + u" for file browsing.\n\nThe target host presented this host key fingerprint:\n\nSHA256:abc"_s
                  + tail);
    // With no request, the message is empty even though a host is given.
    EXPECT_EQ(sftpHostKeyPromptMessage(std::nullopt, target, std::nullopt), QString());
}

// What the editor's text document gives back for text it was handed, as
// the editor hands and takes it.
QString throughEditor(const SFTPEditableText &text)
{
    // QTextDocument keeps line breaks as paragraph separators, and toRawText returns them as
    // U+2029. restored must turn those back into the file's own line ending.
    QTextDocument document;
    document.setPlainText(text.text);
    return SFTPEditableText::restored(document.toRawText(), text.lineEnding);
}

TEST_F(SFTPBrowserTexts, EditableTextComesBackByteForByte)
{
    // These cover an empty file, a file with no final line break, both line endings, non-ASCII
    // bytes, a leading marker, a tab and a control byte. Each must come out byte for byte after
    // decode, the document and restored.
    const QByteArray files[] = {
        "", "one line", "a\r\nb\r\n", "a\nb\n", "nbsp\xC2\xA0here\r\nline\xE2\x80\xA8sep\r\n", "\xEF\xBB\xBF" "bom\n",
        "tab\tand\x01 control\n",
    };
    for (const QByteArray &bytes : files) {
        const auto decoded = SFTPEditableText::decode(bytes, u"f"_s);
        // ASSERT ends the test at the first file that is refused, since std::get below would throw
        // on a refusal.
        ASSERT_TRUE(std::holds_alternative<SFTPEditableText>(decoded)) << bytes.toStdString();
        // Compared as UTF-8 bytes, so any change in encoding, in a leading marker or in line
        // endings fails the case.
        EXPECT_EQ(throughEditor(std::get<SFTPEditableText>(decoded)).toUtf8(), bytes) << bytes.toStdString();
    }
}

TEST_F(SFTPBrowserTexts, TextThatCouldNotComeBackIsRefused)
{
    const QString notUtf8 = u"\u201C\u2068f\u2069\u201D doesn't look like a UTF-8 text file. Download it instead."_s;
    // restored takes a single line ending, so mixed endings and lone carriage returns could not be
    // rebuilt as written. Each of these must be refused rather than opened.
    const QByteArray refused[] = {"mixed\r\nends\n", "lone\rcr", "para\xE2\x80\xA9sep", "cr at end\r"};
    for (const QByteArray &bytes : refused) {
        const auto decoded = SFTPEditableText::decode(bytes, u"f"_s);
        ASSERT_TRUE(std::holds_alternative<QString>(decoded)) << bytes.toStdString();
        EXPECT_TRUE(std::get<QString>(decoded).contains(u"Download it instead."_s));
        // Each refusal must give a reason other than the not-UTF-8 one, while still ending with
        // the same advice.
        EXPECT_NE(std::get<QString>(decoded), notUtf8);
    }
    // A byte that is not valid UTF-8 gets the generic message, which names the file in quotes and
    // isolate marks.
    EXPECT_EQ(std::get<QString>(SFTPEditableText::decode("\xFF", u"f"_s)), notUtf8);
    // An edit keeps the file's own line ending.
    EXPECT_EQ(SFTPEditableText::restored(u"a\u2029b\nc"_s, u"\r\n"_s), u"a\r\nb\r\nc"_s);
}

TEST_F(SFTPBrowserTexts, DownloadDocumentReadsIntoItsOwnFolder)
{
    // Test mode sends QStandardPaths to test locations, so the downloads folder used here is kept
    // apart from the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir source;
    const QString planted = source.filePath(u"x"_s);
    QFile file(planted);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bytes");
    file.close();

    // A name with parent-directory parts must still land directly in the downloads folder, as the
    // absolutePath check below shows.
    const SFTPDownloadDocument named = SFTPDownloadDocument::read(planted, u"../../escape"_s);
    // An empty name falls back to "file". A second read with the same empty name must get a
    // different URL, so copies never overwrite each other.
    const SFTPDownloadDocument unnamed = SFTPDownloadDocument::read(planted, QString());
    const SFTPDownloadDocument again = SFTPDownloadDocument::read(planted, QString());
    EXPECT_EQ(unnamed.filename, u"file"_s);
    EXPECT_NE(unnamed.fileURL, again.fileURL);
    for (const SFTPDownloadDocument &document : {named, unnamed}) {
        const QFileInfo made(document.fileURL.toLocalFile());
        EXPECT_EQ(made.absolutePath(), SFTPDownloadsFolder::path());
        QFile copy(made.filePath());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), "bytes");
        // Copies are removed so the test-mode downloads folder does not grow across runs.
        QFile::remove(made.filePath());
    }
    QFile::remove(again.fileURL.toLocalFile());
}

TEST_F(SFTPBrowserTexts, ExportWritesWholeOrLeavesTheTargetAlone)
{
    QTemporaryDir folder;
    const QString local = folder.filePath(u"download"_s);
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 3 << 20 is 3,145,728 bytes, all 'z'.
    const QByteArray bytes(3 << 20, 'z');
    file.write(bytes);
    file.close();
    // The document is built straight from a URL and a name, without read, so the export reads this
    // file in place.
    const SFTPDownloadDocument document{QUrl::fromLocalFile(local), u"a.bin"_s};

    const QString target = folder.filePath(u"out.bin"_s);
    // The export runs off the calling thread. waitForFinished blocks until it ends and rethrows
    // any exception it raised.
    QFuture<void> written = document.exportTo(target);
    written.waitForFinished();
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);

    // A missing local file fails and leaves what stood at the target.
    const SFTPDownloadDocument gone{QUrl::fromLocalFile(folder.filePath(u"gone"_s)), u"a.bin"_s};
    QFuture<void> failed = gone.exportTo(target);
    // The failure reaches the caller as a std::runtime_error rethrown from waitForFinished.
    EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
    // The target still has the full size from the first export, so a failed export leaves it as it
    // was.
    EXPECT_EQ(QFileInfo(target).size(), bytes.size());
}

TEST_F(SFTPBrowserTexts, ExportToAFullDiskSaysSoAndLeavesNothing)
{
    // 4 << 20 is 4,194,304 bytes.
    constexpr qint64 diskSize = 4 << 20;
    const SmallDisk disk(diskSize);
    // Skips the test where a small disk can't be made, giving the reason from errorString.
    if (!disk.isValid())
        GTEST_SKIP() << disk.errorString().toStdString();
    // Threads made from now on see the disk: the pool's older ones go.
    QThreadPool::globalInstance()->waitForDone();
    QTemporaryDir folder;
    const QString local = folder.filePath(u"download"_s);
    // Makes the local file the given size through resize, exports it to the target, and returns
    // the error text, or an empty string on success. "no local file" keeps failures of setup apart
    // from export results.
    const auto exportOf = [&](qint64 size, const QString &target) -> QString {
        QFile file(local);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            return u"no local file"_s;
        file.close();
        QFuture<void> exported = SFTPDownloadDocument{QUrl::fromLocalFile(local), u"mid.bin"_s}.exportTo(target);
        try {
            exported.waitForFinished();
        } catch (const std::runtime_error &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    };
    // Each case gives a label, the size of the exported file, and how many bytes fill the disk
    // first. The second case fills 2,404,352 bytes and then exports 3,145,728.
    const struct
    {
        const char *what;
        qint64 size;
        qint64 filling;
    } cases[] = {
        {"more than the disk holds", 2 * diskSize, 0},
        // Room for it when it starts; the disk fills while it is written,
        // in the middle of a piece.
        {"more than is left", 3 << 20, (2 << 20) + (300 << 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The filler sits at the disk's root and is removed after each case, so every case starts
        // on an empty disk.
        const QString filler = disk.path() + u"/filler"_s;
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        // ASSERT, because a filler that did not fully fit would change how much room the export
        // finds.
        ASSERT_EQ(fill.write(QByteArray(c.filling, 'f')), c.filling);
        fill.close();
        // The expected message names the file in quotes and isolate marks, and gives the file's
        // own size through byteCountText.
        EXPECT_EQ(exportOf(c.size, disk.path() + u"/out.bin"_s).toStdString(),
                  (u"Couldn't save \u201C\u2068mid.bin\u2069\u201D: the disk is full (the file takes "_s
                   + byteCountText(quint64(c.size)) + u")."_s)
                      .toStdString());
        QFile::remove(filler);
        // Once the filler is gone, the disk must hold no entry at all, hidden ones included, so no
        // partial output or temporary file is left.
        EXPECT_TRUE(QDir(disk.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << "nothing partial is left";
        // The local download keeps its size after the failed export.
        EXPECT_EQ(QFileInfo(local).size(), c.size) << "the download is kept";
    }
}

} // namespace
