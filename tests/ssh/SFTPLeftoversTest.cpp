#include "ssh/SFTPLeftovers.h"
#include "ssh/SFTPTemporaryName.h"
#include "support/LeftoversFile.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const SFTPLeftovers::Server here{u"ana"_s, u"files.example"_s, 22};
const SFTPLeftovers::Server elsewhere{u"ana"_s, u"files.example"_s, 2222};

QByteArray temporaryBeside(const QByteArray &path)
{
    return SFTPTemporaryName::beside(path, SFTPTemporaryName::newContents);
}

} // namespace

TEST(SFTPLeftoversTest, HandsOutOnlyWhatNoTransferUsesAndKeepsItAcrossARestart)
{
    QTemporaryDir data;
    // The folder is made with the file.
    const QString store = data.filePath(u"Ottavel/sftp-leftovers.json"_s);
    const QByteArray left = temporaryBeside("/home/ana/left.txt");
    const QByteArray placed = temporaryBeside("/home/ana/placed.txt");
    const QByteArray writing = temporaryBeside("/home/ana/writing.txt");
    const QByteArray other = temporaryBeside("/srv/other.txt");
    {
        SFTPLeftovers leftovers(store);
        for (const QByteArray &path : {left, placed, writing})
            leftovers.claim(here, path);
        leftovers.claim(elsewhere, other);
        EXPECT_TRUE(leftovers.takeLeftOn(here).isEmpty()) << "every one is still being written";

        leftovers.leave(here, {left});
        leftovers.forget(here, {placed});
        leftovers.leave(elsewhere, {other});
        EXPECT_EQ(leftovers.takeLeftOn(here), QList<QByteArray>{left});
        EXPECT_TRUE(leftovers.takeLeftOn(here).isEmpty()) << "a removal has it";
        EXPECT_EQ(leftovers.takeLeftOn(elsewhere), QList<QByteArray>{other});
        // The removal did not get to it: it is left for the next one.
        leftovers.leave(here, {left});
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode_t(0600));

    // After a restart, what the last run was still writing when it ended is
    // left too, oldest first.
    SFTPLeftovers restarted(store);
    EXPECT_EQ(restarted.takeLeftOn(here), QList<QByteArray>({left, writing}));
    EXPECT_EQ(restarted.takeLeftOn(elsewhere), QList<QByteArray>{other});
}

// A record is acted on only when its whole path is one that a write could
// have made; every other one is dropped from the file, never handed out.
TEST(SFTPLeftoversTest, HandsOutOnlyPathsThatAWriteCouldHaveMade)
{
    QTemporaryDir data;
    const QString store = data.filePath(u"sftp-leftovers.json"_s);
    const QByteArray ours = temporaryBeside("/home/ana/report.pdf");
    const QByteArray oursAtTheRoot = temporaryBeside("/report.pdf");
    const QByteArray planted[] = {
        "/home/ana/.bashrc",
        "/home/ana/report.pdf.ottavel-new-1f",
        "/home/ana/.report.pdf.ottavel-new-xyz",
        "/home/ana/.report.pdf.ottavel-old-1f",
        ours + '/',
        // A NUL ends the path that the server is sent: what lies before it
        // would be removed.
        "/home/ana/victim.txt\0/.x.ottavel-new-1a"_ba,
        "/home/ana/.bashrc\0.z.ottavel-new-2b"_ba,
        "/home/ana/.x\x01y.ottavel-new-3c",
        "/home/ana/.x\x7fy.ottavel-new-3c",
        "/home/ana\n/.x.ottavel-new-3c",
        "home/ana/.report.pdf.ottavel-new-4d",
        "/home/ana/../../etc/.passwd.ottavel-new-5e",
        "/home/ana/./.report.pdf.ottavel-new-6f",
        ".report.pdf.ottavel-new-7a",
        ours,
        oursAtTheRoot,
    };
    ASSERT_TRUE(LeftoversFile::write(store, here, QList<QByteArray>(std::begin(planted), std::end(planted))));
    EXPECT_EQ(SFTPLeftovers(store).takeLeftOn(here), QList<QByteArray>({ours, oursAtTheRoot}));
    const QJsonArray kept = QJsonDocument::fromJson(fileContents(store)).array();
    EXPECT_EQ(kept, QJsonArray({LeftoversFile::record(here, ours), LeftoversFile::record(here, oursAtTheRoot)}));
}

TEST(SFTPLeftoversTest, KeepsTheNewestWhenFull)
{
    QTemporaryDir data;
    const QString store = data.filePath(u"sftp-leftovers.json"_s);
    // At most maximumCount are kept: a new one pushes out the oldest.
    QList<QByteArray> full;
    for (qsizetype i = 0; i < SFTPLeftovers::maximumCount; ++i)
        full.append(temporaryBeside("/home/ana/file-" + QByteArray::number(i)));
    ASSERT_TRUE(LeftoversFile::write(store, here, full));
    SFTPLeftovers leftovers(store);
    const QByteArray newest = temporaryBeside("/home/ana/newest");
    leftovers.claim(here, newest);
    leftovers.leave(here, {newest});
    const QList<QByteArray> kept = SFTPLeftovers(store).takeLeftOn(here);
    ASSERT_EQ(kept.size(), SFTPLeftovers::maximumCount);
    EXPECT_TRUE(kept.constFirst().startsWith("/home/ana/.file-1.")) << kept.constFirst().toStdString();
    EXPECT_EQ(kept.constLast(), newest);
}
