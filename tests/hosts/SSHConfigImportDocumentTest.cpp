/*
 * Tests turning a picked SSH config into an import document. The bytes are decoded to text first,
 * as UTF-8 or else Latin-1, with any byte order mark removed. SSHConfigImportDocument::load checks
 * the path, then reads, decodes and parses the file, and returns either a document or an error
 * message. SSHConfigImportLoader runs such a load for a URL and reports the document or the error
 * through change signals. The load tests share a fixture that gives each test its own temporary
 * directory.
 */
#include "hosts/SSHConfigImportDocument.h"

#include "hosts/SSHConfigImportLoadResult.h"
#include "hosts/SSHConfigImportLoader.h"
#include "hosts/SSHConfigTextDecoding.h"

#include "support/WrittenFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The same text comes from valid UTF-8 and from a lone Latin-1 byte. A trailing incomplete UTF-8
// lead byte makes the whole text read as Latin-1, so \xC3 becomes U+00C3.
TEST(SSHConfigTextDecoding, DecodesUtf8ElseLatin1AndDropsTheByteOrderMark)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Host caf\xC3\xA9", u"Host caf\u00e9"_s},
        {"Host caf\xE9", u"Host caf\u00e9"_s},
        {"\xEF\xBB\xBFHost web", u"Host web"_s},
        {"\xEF\xBB\xBFHost caf\xE9", u"Host caf\u00e9"_s},
        {"Host web\xC3", u"Host web\u00c3"_s},
        {"", u""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeSSHConfigText(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

class SSHConfigImportDocumentLoad : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
};

TEST_F(SSHConfigImportDocumentLoad, ReadsDecodesAndParsesARegularFileOrALinkToOne)
{
    // One file combines a byte order mark, a Latin-1 byte and CRLF line ends; a symbolic link to
    // it must load the same way.
    const QString path = writtenFile(m_dir, u"config"_s, "\xEF\xBB\xBFHost caf\xE9\r\n  User d\n");
    ASSERT_TRUE(QFile::link(path, m_dir.filePath(u"linked"_s)));
    for (const QString &name : {u"config"_s, u"linked"_s}) {
        const SSHConfigImportLoadResult loaded = SSHConfigImportDocument::load(m_dir.filePath(name));
        ASSERT_TRUE(loaded.document) << loaded.errorMessage.toStdString();
        // The source name is the name in the given path, so the link keeps its own name.
        EXPECT_EQ(loaded.document->sourceName, name);
        ASSERT_EQ(loaded.document->parseResult.entryCount(), 1);
        EXPECT_EQ(loaded.document->parseResult.entry(0).alias, u"caf\u00e9"_s);
        EXPECT_EQ(loaded.document->parseResult.entry(0).username, u"d"_s);
    }
    // Two loads of the same file get different ids.
    EXPECT_NE(SSHConfigImportDocument::load(path).document->id, SSHConfigImportDocument::load(path).document->id);
}

TEST_F(SSHConfigImportDocumentLoad, NamesABlankFileNameSSHConfig)
{
    // A name of only spaces falls back to "SSH config"; a name with text keeps its spaces
    // untrimmed.
    const QString blank = writtenFile(m_dir, u"   "_s, "Host web\n");
    EXPECT_EQ(SSHConfigImportDocument::load(blank).document->sourceName, u"SSH config"_s);
    const QString spaced = writtenFile(m_dir, u" my config "_s, "Host web\n");
    EXPECT_EQ(SSHConfigImportDocument::load(spaced).document->sourceName, u" my config "_s);
}

// Each fails at once: nothing blocks on a FIFO or reads a device forever.
TEST_F(SSHConfigImportDocumentLoad, RefusesWhatIsNoRegularFileOrTooLarge)
{
    const QString fifo = m_dir.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"folder"_s));
    // One byte over the size limit is refused, while a file of exactly the limit loads.
    const QString large = writtenFile(m_dir, u"large"_s, QByteArray(SSHConfigImportDocument::maximumFileSize + 1, '#'));
    const QString largest = writtenFile(m_dir, u"largest"_s, QByteArray(SSHConfigImportDocument::maximumFileSize, '#'));

    const struct {
        QString path;
        QString message;
    } cases[] = {
        {fifo, u"\u201Cfifo\u201D is not a regular file."_s},
        {u"/dev/zero"_s, u"\u201Czero\u201D is not a regular file."_s},
        {m_dir.filePath(u"folder"_s), u"\u201Cfolder\u201D is not a regular file."_s},
        {large, u"\u201Clarge\u201D is larger than 4 MB."_s},
        {m_dir.filePath(u"missing"_s), u"No such file or directory"_s},
    };
    for (const auto &c : cases) {
        const SSHConfigImportLoadResult loaded = SSHConfigImportDocument::load(c.path);
        EXPECT_FALSE(loaded.document) << c.path.toStdString();
        EXPECT_EQ(loaded.errorMessage.toStdString(), c.message.toStdString());
    }
    EXPECT_TRUE(SSHConfigImportDocument::load(largest).document);
}

// The text is data: commands, includes and key paths it names are never
// run, followed or opened, even a FIFO that would block a read.
TEST_F(SSHConfigImportDocumentLoad, NeverRunsOrOpensWhatTheFileNames)
{
    // The marker file exists only if one of the commands in the text ran.
    const QString marker = m_dir.filePath(u"marker"_s);
    const QString fifo = m_dir.filePath(u"key-fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray text = "ProxyCommand touch " + marker.toUtf8() + "\nLocalCommand touch " + marker.toUtf8()
        + "\nKnownHostsCommand touch " + marker.toUtf8() + "\nInclude " + fifo.toUtf8() + "\nHost web\n IdentityFile "
        + fifo.toUtf8() + "\nMatch exec \"touch " + marker.toUtf8() + "\"\n";
    const SSHConfigImportLoadResult loaded = SSHConfigImportDocument::load(writtenFile(m_dir, u"config"_s, text));
    ASSERT_TRUE(loaded.document);
    // The IdentityFile path is kept as text, unchanged, even though it names a FIFO.
    EXPECT_EQ(loaded.document->parseResult.entry(0).identityFile, fifo);
    EXPECT_FALSE(QFile::exists(marker));
}

// A read that ends before the loader awaits it reports within load() itself,
// so the spies are checked before waiting.
TEST_F(SSHConfigImportDocumentLoad, LoaderHoldsTheDocumentOrTheAlertText)
{
    SSHConfigImportLoader loader;
    QSignalSpy documents(&loader, &SSHConfigImportLoader::documentChanged);
    loader.load(QUrl::fromLocalFile(writtenFile(m_dir, u"config"_s, "Host web\n")));
    ASSERT_TRUE(!documents.isEmpty() || documents.wait(5000));
    ASSERT_TRUE(loader.hasDocument());
    EXPECT_EQ(loader.document()->parseResult.entryCount(), 1);
    // After clearing, the loader reports no document.
    loader.clearDocument();
    EXPECT_FALSE(loader.hasDocument());

    // Created after the first load, so it counts only this load's error.
    QSignalSpy errors(&loader, &SSHConfigImportLoader::errorMessageChanged);
    loader.load(QUrl::fromLocalFile(u"/dev/zero"_s));
    ASSERT_TRUE(!errors.isEmpty() || errors.wait(5000));
    EXPECT_EQ(loader.errorMessage(), u"\u201Czero\u201D is not a regular file."_s);
    EXPECT_FALSE(loader.hasDocument());
    // Clearing the error empties the message.
    loader.clearError();
    EXPECT_TRUE(loader.errorMessage().isEmpty());
}

} // namespace
