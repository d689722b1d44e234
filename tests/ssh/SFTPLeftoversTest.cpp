#include "ssh/SFTPLeftovers.h"
#include "ssh/SFTPTemporaryName.h"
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

QJsonObject record(const SFTPLeftovers::Server &server, const QByteArray &path)
{
    return {{u"username"_s, server.username},
            {u"hostname"_s, server.hostname},
            {u"port"_s, server.port},
            {u"path"_s, QString::fromLatin1(path.toBase64())}};
}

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
        EXPECT_TRUE(leftovers.leftOn(here).isEmpty()) << "every one is still being written";

        leftovers.leave(here, left);
        leftovers.forget(here, placed);
        leftovers.leave(elsewhere, other);
        EXPECT_EQ(leftovers.leftOn(here), QList<QByteArray>{left});
        EXPECT_EQ(leftovers.leftOn(elsewhere), QList<QByteArray>{other});
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode_t(0600));

    // After a restart, what the last run was still writing when it ended is
    // left too, oldest first.
    SFTPLeftovers restarted(store);
    EXPECT_EQ(restarted.leftOn(here), QList<QByteArray>({left, writing}));
    EXPECT_EQ(restarted.leftOn(elsewhere), QList<QByteArray>{other});
}

TEST(SFTPLeftoversTest, HandsOutOnlyTemporariesOfItsOwnFormAndKeepsTheNewest)
{
    QTemporaryDir data;
    const QString store = data.filePath(u"sftp-leftovers.json"_s);
    const QByteArray ours = temporaryBeside("/home/ana/report.pdf");
    QJsonArray planted;
    for (const QByteArray &path : {QByteArray("/home/ana/.bashrc"), QByteArray("/home/ana/report.pdf.ottavel-new-1f"),
                                   QByteArray("/home/ana/.report.pdf.ottavel-new-xyz"),
                                   QByteArray("/home/ana/.report.pdf.ottavel-old-1f"), ours + '/', ours})
        planted.append(record(here, path));
    ASSERT_TRUE(writeLocalFile(store, QJsonDocument(planted).toJson()));
    EXPECT_EQ(SFTPLeftovers(store).leftOn(here), QList<QByteArray>{ours});

    // At most maximumCount are kept: a new one pushes out the oldest.
    QJsonArray full;
    for (qsizetype i = 0; i < SFTPLeftovers::maximumCount; ++i)
        full.append(record(here, temporaryBeside("/home/ana/file-" + QByteArray::number(i))));
    ASSERT_TRUE(writeLocalFile(store, QJsonDocument(full).toJson()));
    SFTPLeftovers leftovers(store);
    const QByteArray newest = temporaryBeside("/home/ana/newest");
    leftovers.claim(here, newest);
    leftovers.leave(here, newest);
    const QList<QByteArray> kept = SFTPLeftovers(store).leftOn(here);
    ASSERT_EQ(kept.size(), SFTPLeftovers::maximumCount);
    EXPECT_TRUE(kept.constFirst().startsWith("/home/ana/.file-1.")) << kept.constFirst().toStdString();
    EXPECT_EQ(kept.constLast(), newest);
}
