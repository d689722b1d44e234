#include "terminal/RemoteAttachmentPaths.h"
#include "terminal/TerminalTestPrinters.h"
#include "support/InteractiveShell.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QDateTime someMoment(QDate(2024, 3, 5), QTime(7, 8, 9));
const QString fallbackName = u"attachment_20240305_070809.bin"_s;
// For a shell to start and run two commands, whatever else the machine does.
constexpr int shellTimeoutMs = 30000;

} // namespace

TEST(RemoteAttachmentPaths, ReadsWorkingDirectoryReports)
{
    const struct
    {
        std::optional<QString> report;
        std::optional<QString> folder;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {u""_s, std::nullopt},
        {u" \n\t "_s, std::nullopt},
        {u"file://host/home/ana/src%20x"_s, u"/home/ana/src x"_s},
        {u"  file:///home/ana\n"_s, u"/home/ana"_s},
        {u"FILE:///srv"_s, u"/srv"_s},
        {u"file:///"_s, u"/"_s},
        {u"file://host"_s, std::nullopt},
        {u"file:///home/%C3%A9t%C3%A9"_s, u"/home/\u00e9t\u00e9"_s},
        // A plain path is taken as written, percent signs included; a final
        // slash goes.
        {u"/tmp/a%20b/"_s, u"/tmp/a%20b"_s},
        // The folder is named as it is reached: "." and empty components
        // go, and ".." takes the one before it, never past the root.
        {u"file://other.example/home/u/Documents/"_s + u"./"_s.repeated(300) + u"../../../srv/drop"_s,
         u"/srv/drop"_s},
        {u"/home/u/./a//b/../c/"_s, u"/home/u/a/c"_s},
        {u"file:///home/u/%2E%2E/%2E/v"_s, u"/home/v"_s},
        {u"/../../etc"_s, u"/etc"_s},
        {u"/.."_s, u"/"_s},
        {u"//"_s, u"/"_s},
        {u"/a/..."_s, u"/a/..."_s},
        // Long reports are taken as long as the folder they name is not
        // longer than a path may be; otherwise the home folder is used.
        {u"/srv"_s + u"/x/.."_s.repeated(10000), u"/srv"_s},
        {u'/' + QString(4095, u'a'), u'/' + QString(4095, u'a')},
        {u'/' + QString(4096, u'a'), std::nullopt},
        {u'/' + QString(2048, u'\u00e9'), std::nullopt},
        {u"relative/path"_s, std::nullopt},
        {u"~/src"_s, std::nullopt},
        {u"http://host/home/ana"_s, std::nullopt},
        {u"sftp://host/home/ana"_s, std::nullopt},
        // Decoded control characters would act on the command line that
        // "Insert Path" types into.
        {u"file:///tmp/x%15rm"_s, std::nullopt},
        {u"file:///tmp/x%0Aid"_s, std::nullopt},
        {u"file:///tmp/x%0D"_s, std::nullopt},
        {u"file:///tmp/x%00y"_s, std::nullopt},
        {u"file:///tmp/x%1B%5B2J"_s, std::nullopt},
        {u"file:///tmp/x%7F"_s, std::nullopt},
        {u"file:///tmp/x%C2%9B"_s, std::nullopt},
        {u"/tmp/x\u0015y"_s, std::nullopt},
        {u"/tmp/x\u009by"_s, std::nullopt},
        // A decoded tab is a control character too; a space is not.
        {u"file:///tmp/x%09y"_s, std::nullopt},
        {u"file:///tmp/x%20y"_s, u"/tmp/x y"_s},
    };
    for (const auto &[report, folder] : cases) {
        SCOPED_TRACE(report.value_or(u"<none>"_s).toStdString());
        EXPECT_EQ(RemoteAttachmentPaths::parseWorkingDirectoryReport(report), folder);
    }
}

TEST(RemoteAttachmentPaths, NamesOneFileInTheFolder)
{
    const struct
    {
        QString fileName;
        QString remoteName;
    } cases[] = {
        {u"report.pdf"_s, u"report.pdf"_s},
        {u"  report.pdf \n"_s, u"report.pdf"_s},
        {u"../../etc/passwd"_s, u".._.._etc_passwd"_s},
        {u"/"_s, u"_"_s},
        {u"a\u0015b\rc\u001b[2Jd\u007fe\u0085f\u0000g"_s, u"a_b_c_[2Jd_e_f_g"_s},
        {u"it's here.txt"_s, u"it's here.txt"_s},
        {u""_s, fallbackName},
        {u" \n "_s, fallbackName},
        {u"."_s, fallbackName},
        {u".."_s, fallbackName},
        {u" .. "_s, fallbackName},
        {u"..."_s, u"..."_s},
    };
    for (const auto &[fileName, remoteName] : cases) {
        SCOPED_TRACE(fileName.toStdString());
        EXPECT_EQ(RemoteAttachmentPaths::remoteAttachmentName(fileName, someMoment), remoteName);
    }
}

TEST(RemoteAttachmentPaths, JoinsFolderAndName)
{
    const struct
    {
        QString folder;
        QString path;
    } cases[] = {
        {u""_s, u"/a.txt"_s},
        {u"/"_s, u"/a.txt"_s},
        {u"/home/ana"_s, u"/home/ana/a.txt"_s},
        {u"/tmp/"_s, u"/tmp//a.txt"_s},
        {u"//"_s, u"///a.txt"_s},
    };
    for (const auto &[folder, path] : cases) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(RemoteAttachmentPaths::remoteAttachmentPath(folder, u"a.txt"_s), path);
    }
}

TEST(RemoteAttachmentPaths, QuotesEachPathAsOneShellWord)
{
    const struct
    {
        QStringList paths;
        QString text;
    } cases[] = {
        {{}, u""_s},
        {{u"/home/ana/report.pdf"_s}, u"'/home/ana/report.pdf'"_s},
        {{u"/tmp/it's"_s}, u"'/tmp/it'\\''s'"_s},
        {{u"/a b"_s, u"/$(id)"_s, u"/x`y`z"_s}, u"'/a b' '/$(id)' '/x`y`z'"_s},
        {{u"/same"_s, u"/same"_s}, u"'/same' '/same'"_s},
    };
    for (const auto &[paths, text] : cases) {
        SCOPED_TRACE(paths.join(u'|').toStdString());
        EXPECT_EQ(RemoteAttachmentPaths::insertionText(paths), text);
    }
}

// "Insert Path" types into whatever shell the account runs: the paths must
// reach each of them as they are, although fish reads \' inside single
// quotes as a quote, and tcsh expands "!" there.
TEST(RemoteAttachmentPaths, InsertedPathsReachEveryShellUnchanged)
{
    const QStringList paths{u"/tmp/x\\';touch pwned;#.png"_s,
                            u"/tmp/it's !! here"_s,
                            u"/tmp/a\\\\b\\ $(touch pwned) `touch pwned` ~ * {a,b} %s \"q\""_s,
                            u"/tmp/\u00e9t\u00e9 \u202Egnp.exe"_s};
    for (const QString &program :
         {u"/bin/sh"_s, u"/bin/bash"_s, u"/usr/bin/zsh"_s, u"/usr/bin/fish"_s, u"/usr/bin/tcsh"_s}) {
        SCOPED_TRACE(program.toStdString());
        if (!QFile::exists(program)) {
            ADD_FAILURE() << program.toStdString() << " is not installed (scripts/lib/common.sh installs it)";
            continue;
        }
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // zsh asks a new account how to set it up until it has a ~/.zshrc.
        QFile(folder.filePath(u".zshrc"_s)).open(QIODevice::WriteOnly);
        InteractiveShell shell(program, folder.path());
        ASSERT_TRUE(shell.isStarted());
        shell.type("printf '%s\\n' " + RemoteAttachmentPaths::insertionText(paths).toUtf8() + " > typed\r");
        shell.type("mv typed done\r");
        const QString done = folder.filePath(u"done"_s);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(done); }, shellTimeoutMs))
            << shell.output().toStdString();
        EXPECT_EQ(fileContents(done).toStdString(), (paths.join(u'\n') + u'\n').toStdString())
            << shell.output().toStdString();
        EXPECT_FALSE(QFile::exists(folder.filePath(u"pwned"_s))) << shell.output().toStdString();
    }
}
