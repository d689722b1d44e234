/*
 * Runs SFTPConnection against real sshd processes that serve a local account folder, so every
 * remote path is also a local one and results are checked with local file calls. The fixture
 * starts one sshd per suite and gives each test its own folder, key-authenticated host and
 * connection; SFTPTransferTest repeats the transfer tests on a server allowing one channel, and
 * SFTPThroughARelayTest routes them through a delaying relay so requests overlap. Tests await
 * futures, log progress reports, cancel transfers, kill sessions and use a misbehaving Perl SFTP
 * server to check results, errors, clean-up of temporaries and reconnection.
 */
#include "secrets/KeychainSecrets.h"
#include "platform/ByteCountText.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPError.h"
#include "ssh/SFTPFileTooLarge.h"
#include "ssh/SFTPLeftovers.h"
#include "ssh/SFTPLinkWatch.h"
#include "ssh/SFTPPath.h"
#include "ssh/SFTPSafeReplaceRefused.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPTemporaryName.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"
#include "support/AccountFolder.h"
#include "support/DelayRelay.h"
#include "support/FutureOutcome.h"
#include "support/HostKeyQuestions.h"
#include "support/LeftoversFile.h"
#include "support/OneChannelSshd.h"
#include "support/PamPasswordSshd.h"
#include "support/ReservedLoopbackPort.h"
#include "support/ScopedLocalAccount.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SmallDisk.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// For reads whose size does not matter to the test.
constexpr quint64 anySize = std::numeric_limits<quint64>::max();
// The write modes, short.
constexpr SFTPWriteMode createNew = SFTPWriteMode::CreateNew;
constexpr SFTPWriteMode replace = SFTPWriteMode::Replace;

// What a cancelled request cleans up behind its end, waited for on any
// machine.
bool waitFor(const std::function<bool()> &condition)
{
    // QTest::qWaitFor keeps processing events while it polls, so work queued to the main thread
    // can still run during the wait; 60 seconds bounds it on a slow machine.
    return QTest::qWaitFor(condition, 60000);
}

// Files named by raw bytes, which QFile would take as UTF-8 text; owned
// by the owner of their folder, as writeLocalFile() does.
bool writeRawFile(const QByteArray &path, const QByteArray &bytes, uid_t owner, gid_t group)
{
    // Raw open() takes the byte path as it is, with no text decoding; O_TRUNC empties an existing
    // file, and mode 0644 applies only when the file is created.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Every byte must be written and the chown must succeed; a short write counts as a failure.
    // The chown gives the file to the served account, the owner and group passed in.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
        && ::fchown(fd, owner, group) == 0;
    // close() is called first and unconditionally, so the descriptor is released even when writing
    // failed; its own result is checked as well.
    return ::close(fd) == 0 && written;
}

bool rawFileExists(const QByteArray &path)
{
    struct stat status {};
    // lstat rather than stat: a dangling symlink still counts as existing, and the path bytes are
    // used as they are.
    return ::lstat(path.constData(), &status) == 0;
}

// The hidden files a replacing write leaves beside its target.
QStringList hiddenLeftovers(const QString &folder)
{
    // Matches any hidden name containing "ottavel-"; Hidden and System make dot files and special
    // files visible to the listing.
    return QDir(folder).entryList({u".*ottavel-*"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

mode_t modeOf(const QString &path)
{
    struct stat status {};
    // Only the permission bits (07777, including setuid, setgid and sticky) are kept; a path that
    // cannot be lstat'ed gives 0, which no expected mode equals.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Counts how often a store file is written whole: each write renames a new
// file over its name.
class StoreWrites
{
public:
    // Watches the store's folder, not the file: a rename over the name puts a new inode there, so
    // a watch on the file itself would not see the next write. IN_MOVED_TO fires once per rename
    // into the folder.
    explicit StoreWrites(const QString &store)
        : m_name(QFile::encodeName(QFileInfo(store).fileName()))
        , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(store).path()).constData(), IN_MOVED_TO);
    }
    ~StoreWrites() { ::close(m_fd); }
    // Copying is deleted so the inotify descriptor is closed exactly once, by the destructor.
    StoreWrites(const StoreWrites &) = delete;
    StoreWrites &operator=(const StoreWrites &) = delete;

    // So far.
    int count()
    {
        // One read can return several events; the buffer is aligned so each inotify_event header
        // can be read in place.
        alignas(inotify_event) char events[64 * 1024];
        // The descriptor is non-blocking, so this drains every queued event and stops when read()
        // has nothing more to give.
        for (ssize_t got; (got = ::read(m_fd, events, sizeof events)) > 0;) {
            for (const char *at = events; at < events + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // Only renames onto the store's own name count; a file moved into the folder under
                // another name is ignored, as are events without a name.
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                // Each event is followed by its name padded to len bytes, so the next event starts
                // after the header plus len.
                at += sizeof(inotify_event) + event->len;
            }
        }
        // The count accumulates across calls: a later call reports earlier renames plus any new
        // ones.
        return m_count;
    }

private:
    // The file name alone, as inotify reports names relative to the watched folder.
    QByteArray m_name;
    int m_fd;
    int m_count = 0;
};

// The fractions reported for a transfer of `total` bytes in 65,536-byte
// pieces with a known size (`scale`, the total unless said otherwise):
// after each piece, then 1.0 at the end.
QList<double> expectedProgress(qsizetype total, qsizetype scale = -1)
{
    // A negative scale stands for "use the total".
    if (scale < 0)
        scale = total;
    QList<double> fractions;
    // A scale of 0 gives no per-piece fractions, only the final 1.0, and so does a total of 0. For
    // a total of 65537: offsets 65536 then 65537, giving about 0.99998 and 1.0, then the final
    // 1.0.
    for (qsizetype offset = 0; offset < total && scale > 0;) {
        offset = std::min<qsizetype>(offset + 65536, total);
        // Clamped to 1.0 when the file is larger than its scale: 200000 bytes scaled by 65536
        // gives 1.0 at offsets 65536, 131072, 196608 and 200000, plus the final 1.0, five in all.
        fractions.append(std::min(double(offset) / double(scale), 1.0));
    }
    fractions.append(1.0);
    return fractions;
}

// Records the progress calls of one transfer and checks they come on the
// main thread.
struct ProgressLog
{
    // Every fraction, in the order reported, for both kinds of handler.
    QList<double> fractions;
    // A download's bytes received, report by report.
    QList<quint64> received;
    // Turns false the first time a report comes on any thread other than the application's, and is
    // never set back.
    bool allOnMainThread = true;

    void record(double fraction)
    {
        fractions.append(fraction);
        // qApp->thread() is the thread the application object lives in, the main thread.
        allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
    }

    SFTPConnection::ProgressHandler handler()
    {
        // The handler captures this, so the log must outlive every call of the handler; each test
        // awaits its transfer while the log is in scope.
        return [this](double fraction) { record(fraction); };
    }

    SFTPConnection::DownloadProgressHandler downloadHandler()
    {
        return [this](double fraction, quint64 bytes) {
            record(fraction);
            received.append(bytes);
        };
    }
};

// The bytes received that a download of `total` bytes reports with the
// fractions of expectedProgress: at the end of each piece, then the total.
QList<quint64> expectedReceived(qsizetype total)
{
    // Unlike expectedProgress there is no scale: the final entry repeats the total, so 0 bytes
    // gives {0} and 65537 bytes gives {65536, 65537, 65537}.
    QList<quint64> received;
    for (qsizetype offset = 0; offset < total;) {
        offset = std::min<qsizetype>(offset + 65536, total);
        received.append(quint64(offset));
    }
    received.append(quint64(total));
    return received;
}

class SFTPConnectionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One sshd serves the whole suite; whether it started is kept so each test can skip with
        // the server's reason instead of failing.
        sshd = new SshdFixture;
        started = sshd->start();
    }

    // Deleting the fixture stops the server after the suite's last test.
    static void TearDownTestSuite() { delete sshd; }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and the test body is then not run.
        if (!started)
            GTEST_SKIP() << "no sshd: " << sshd->errorString().toStdString();
        ASSERT_TRUE(folder.isValid());
        // server() is virtual and SetUp is not the constructor, so a subclass's override decides
        // which sshd this host and connection go to.
        host = accountKeyHost(1, u"Files"_s, server());
        connection = makeConnection(host);
    }

    // The sshd that the test's connection goes to.
    virtual SshdFixture &server() const { return *sshd; }

    std::unique_ptr<SFTPConnection> makeConnection(const Host &target, const std::optional<Host> &jump = {})
    {
        // Every connection shares the fixture's HostKeyQuestions handler, so host-key prompts are
        // answered the same way for all of them.
        return std::make_unique<SFTPConnection>(target, jump, questions.handler());
    }

    // The folder is on this machine and the sshd serves it to its owner, so
    // a remote path is also a local one.
    QString path(const QString &name) const { return folder.filePath(name); }
    // The same path as the server receives it.
    QByteArray remote(const QString &name) const { return QFile::encodeName(path(name)); }
    // Encoded with QFile::encodeName because the server takes paths as bytes; not canonicalised,
    // so listings that return canonical paths can be compared against the canonical form.
    QByteArray remoteFolder() const { return QFile::encodeName(folder.path()); }

    // Static so one server outlives every per-test fixture object; inline lets it be defined
    // inside the class.
    static inline SshdFixture *sshd = nullptr;
    static inline bool started = false;

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    HostKeyQuestions questions;
    AccountFolder folder;
    Host host;
    // Declared last, so it is destroyed first, before the folder, questions and secret store
    // declared above it.
    std::unique_ptr<SFTPConnection> connection;
};

// Where a connection's transfers run: on an SFTP channel of their own, or,
// on a server that allows one channel per connection, on the one channel
// that libssh's requests use too.
enum class TransferChannel {
    OfItsOwn,
    Shared,
};

// The transfer tests, run against both kinds of server.
class SFTPTransferTest : public SFTPConnectionTest, public ::testing::WithParamInterface<TransferChannel>
{
protected:
    static void SetUpTestSuite()
    {
        // The base's sshd starts first, then the one-channel server beside it.
        SFTPConnectionTest::SetUpTestSuite();
        // A failure here is not fatal: SetUp skips only the Shared cases when this server is not
        // running.
        OneChannelSshd::start();
    }

    static void TearDownTestSuite()
    {
        // Stopped in the reverse order of starting.
        OneChannelSshd::stop();
        SFTPConnectionTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        // Only Shared rows depend on the one-channel server; OfItsOwn rows still run when it
        // failed to start.
        if (GetParam() == TransferChannel::Shared && !OneChannelSshd::isRunning())
            GTEST_SKIP() << OneChannelSshd::errorString().toStdString();
        // The base SetUp then builds host and connection against server(), which this class
        // overrides.
        SFTPConnectionTest::SetUp();
    }

    SshdFixture &server() const override
    {
        // Chosen by the test parameter, so the same test body runs against both servers.
        return GetParam() == TransferChannel::Shared ? OneChannelSshd::fixture() : *sshd;
    }
};

std::string channelName(const ::testing::TestParamInfo<TransferChannel> &info)
{
    // Gives instantiated tests readable suffixes, such as
    // Channels/SFTPTransferTest.Name/OneChannelServer.
    return info.param == TransferChannel::Shared ? "OneChannelServer" : "ChannelOfItsOwn";
}

INSTANTIATE_TEST_SUITE_P(Channels, SFTPTransferTest,
                         ::testing::Values(TransferChannel::OfItsOwn, TransferChannel::Shared), channelName);

QStringList namesOf(const SFTPListing &entries)
{
    // Keeps listing order, so comparisons check the ordering as well.
    QStringList names;
    for (const SFTPEntry &entry : entries)
        names.append(entry.name);
    return names;
}

} // namespace

TEST_F(SFTPConnectionTest, ListsFoldersFirstThenNamesIgnoringCaseWithCanonicalPaths)
{
    // Each file holds its own name, so "apple" is 5 bytes long, as checked below.
    for (const QString &name : {u"cherry"_s, u"apple"_s, u"Banana"_s})
        ASSERT_TRUE(writeLocalFile(path(name), name.toUtf8()));
    ASSERT_TRUE(makeLocalFolder(path(u"zeta"_s)));
    ASSERT_TRUE(makeLocalFolder(path(u"Alpha"_s)));
    // A symlink to a file, expected to sort with the files.
    ASSERT_TRUE(QFile::link(path(u"apple"_s), path(u"link"_s)));

    // A trailing slash and a "." step: the server's canonical form is used.
    const auto listing = awaitFuture(connection->listDirectory(remoteFolder() + "/./"));
    ASSERT_TRUE(listing.succeeded()) << listing.errorText().toStdString();
    const SFTPListing &entries = *listing.value;
    // Folders first (Alpha, then zeta by name ignoring case), then files and the link by name
    // ignoring case, so Banana sits between apple and cherry.
    EXPECT_EQ(namesOf(entries), QStringList({u"Alpha"_s, u"zeta"_s, u"apple"_s, u"Banana"_s, u"cherry"_s, u"link"_s}));

    // canonicalFilePath resolves links in the folder's own path, matching the canonical form the
    // server reports.
    const QString canonical = QFileInfo(folder.path()).canonicalFilePath();
    for (const SFTPEntry &entry : entries)
        EXPECT_EQ(entry.path, canonical + u'/' + entry.name);
    // Indexes follow the expected order above: 0 is Alpha, 2 is apple, 5 is link.
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_FALSE(entries[2].isDirectory);
    EXPECT_TRUE(entries[5].isSymlink) << "a listing reports the link itself";

    const SFTPEntry &apple = entries[2];
    const QFileInfo local(path(u"apple"_s));
    EXPECT_EQ(apple.size, quint64(5));
    ASSERT_TRUE(apple.permissions.has_value());
    // 0xF000 masks the file-type bits of st_mode; 0x8000 is a regular file.
    EXPECT_EQ(*apple.permissions & 0xF000, 0x8000u);
    ASSERT_TRUE(apple.modificationDate.has_value());
    // Compared in whole seconds, dropping any sub-second part the local file system keeps.
    EXPECT_EQ(apple.modificationDate->toSecsSinceEpoch(), local.lastModified().toSecsSinceEpoch());
}

TEST_F(SFTPConnectionTest, ListingTheRootBuildsPathsWithOneSlash)
{
    // The root is where joining parent and name could give a double slash.
    const auto listing = awaitFuture(connection->listDirectory("/"));
    ASSERT_TRUE(listing.succeeded()) << listing.errorText().toStdString();
    ASSERT_FALSE(listing.value->isEmpty());
    for (const SFTPEntry &entry : *listing.value) {
        EXPECT_EQ(entry.path, u'/' + entry.name);
        // The server's "." and ".." entries are left out of listings.
        EXPECT_NE(entry.name, u"."_s);
        EXPECT_NE(entry.name, u".."_s);
    }
}

TEST_F(SFTPConnectionTest, StatFollowsLinksAndGivesNothingForAMissingPath)
{
    ASSERT_TRUE(writeLocalFile(path(u"target"_s), "abc"));
    ASSERT_TRUE(QFile::link(path(u"target"_s), path(u"link"_s)));

    // A missing path succeeds with an empty optional instead of failing, so callers can tell
    // absence from an error.
    const auto missing = awaitFuture(connection->stat(remote(u"missing"_s)));
    ASSERT_TRUE(missing.succeeded()) << missing.errorText().toStdString();
    EXPECT_EQ(*missing.value, std::nullopt);

    const auto root = awaitFuture(connection->stat("/"));
    ASSERT_TRUE(root.succeeded() && root.value->has_value());
    // The root names itself "/", having no last component.
    EXPECT_EQ((*root.value)->name, u"/"_s);
    EXPECT_EQ((*root.value)->path, u"/"_s);
    EXPECT_TRUE((*root.value)->isDirectory);

    const auto link = awaitFuture(connection->stat(remote(u"link"_s)));
    ASSERT_TRUE(link.succeeded() && link.value->has_value());
    EXPECT_EQ((*link.value)->name, u"link"_s);
    EXPECT_EQ((*link.value)->path, path(u"link"_s));
    // stat follows the link: the entry has the 3-byte target's size and type, but keeps the link's
    // own name and path.
    EXPECT_FALSE((*link.value)->isSymlink);
    EXPECT_EQ((*link.value)->size, quint64(3));

    // A trailing slash does not give an empty name; the last real component is used.
    const auto folderWithSlash = awaitFuture(connection->stat(remoteFolder() + '/'));
    ASSERT_TRUE(folderWithSlash.succeeded() && folderWithSlash.value->has_value());
    EXPECT_EQ((*folderWithSlash.value)->name, QFileInfo(folder.path()).fileName());
}

TEST_P(SFTPTransferTest, TransfersAreByteExactAroundThePieceSize)
{
    // Sizes around the 65,536-byte piece: empty, one short, exact, one over, and a few megabytes
    // with an odd remainder.
    for (const qsizetype size : {0, 65535, 65536, 65537, 3 * 1024 * 1024 + 17}) {
        SCOPED_TRACE(size);
        const QByteArray data = randomBytes(size, quint32(size) + 1);
        const QString name = u"data-%1"_s.arg(size);

        ProgressLog writeProgress;
        const auto written = awaitFuture(connection->writeFile(data, remote(name), replace, writeProgress.handler()));
        ASSERT_TRUE(written.succeeded()) << written.errorText().toStdString();
        EXPECT_EQ(fileContents(path(name)), data);
        // Writes report after each piece plus once at the end; 0 bytes gives just {1.0}.
        EXPECT_EQ(writeProgress.fractions, expectedProgress(size));
        EXPECT_TRUE(writeProgress.allOnMainThread);

        ProgressLog readProgress;
        const auto read = awaitFuture(connection->readFile(remote(name), anySize, quint64(size), readProgress.handler()));
        ASSERT_TRUE(read.succeeded()) << read.errorText().toStdString();
        EXPECT_EQ(*read.value, data);
        // An empty read reports only the end.
        EXPECT_EQ(readProgress.fractions, size > 0 ? expectedProgress(size) : QList<double>{1.0});

        ProgressLog downloadProgress;
        // A nested path that does not exist yet; the download must make the missing folders.
        const QString local = path(u"downloads/nested/copy-%1"_s.arg(size));
        const auto downloaded = awaitFuture(connection->downloadFile(remote(name), QUrl::fromLocalFile(local), quint64(size),
                                                                     downloadProgress.downloadHandler()));
        ASSERT_TRUE(downloaded.succeeded()) << downloaded.errorText().toStdString();
        EXPECT_EQ(fileContents(local), data);
        // Downloads report the same fractions as reads, and also the bytes received at each
        // report.
        EXPECT_EQ(downloadProgress.fractions, readProgress.fractions);
        EXPECT_EQ(downloadProgress.received, expectedReceived(size));
        EXPECT_TRUE(downloadProgress.allOnMainThread);
    }
}

TEST_P(SFTPTransferTest, ProgressWithoutAKnownSizeOnlyReportsTheEnd)
{
    // 200,000 bytes spans four pieces, so any per-piece report would show.
    const QByteArray data = randomBytes(200000, 7);
    ASSERT_TRUE(writeLocalFile(path(u"file"_s), data));
    // Neither no expected size nor an expected size of 0 gives a scale, so only the final 1.0 is
    // reported.
    for (const std::optional<quint64> expected : {std::optional<quint64>(), std::optional<quint64>(0)}) {
        ProgressLog progress;
        const auto read = awaitFuture(connection->readFile(remote(u"file"_s), anySize, expected, progress.handler()));
        ASSERT_TRUE(read.succeeded());
        EXPECT_EQ(*read.value, data);
        EXPECT_EQ(progress.fractions, QList<double>{1.0});
    }

    // A file longer than expected is still read whole; progress stays at 1.0.
    ProgressLog progress;
    // Expected 65,536 of 200,000 bytes: each of the four pieces clamps to 1.0, plus the end, five
    // in all.
    const auto read = awaitFuture(connection->readFile(remote(u"file"_s), anySize, 65536, progress.handler()));
    ASSERT_TRUE(read.succeeded());
    EXPECT_EQ(*read.value, data);
    EXPECT_EQ(progress.fractions, QList<double>({1.0, 1.0, 1.0, 1.0, 1.0}));
}

TEST_P(SFTPTransferTest, WritingReplacesOrRefusesAnExistingFile)
{
    const QString existing = path(u"existing"_s);
    ASSERT_TRUE(writeLocalFile(existing, "a longer original text"));

    // CreateNew must fail on an existing name and leave its contents untouched.
    const auto exclusive = awaitFuture(connection->writeFile("new", remote(u"existing"_s), createNew));
    ASSERT_TRUE(exclusive.errorAs<SFTPError>().has_value()) << exclusive.errorText().toStdString();
    EXPECT_EQ(fileContents(existing), "a longer original text");

    // Replace leaves no tail of the longer original behind the shorter text.
    EXPECT_TRUE(awaitFuture(connection->writeFile("short", remote(u"existing"_s), replace)).succeeded());
    EXPECT_EQ(fileContents(existing), "short");

    EXPECT_TRUE(awaitFuture(connection->writeFile("fresh", remote(u"fresh"_s), createNew)).succeeded());
    EXPECT_EQ(fileContents(path(u"fresh"_s)), "fresh");

    ProgressLog progress;
    // Empty contents still replace the file and report a single 1.0.
    EXPECT_TRUE(awaitFuture(connection->writeFile({}, remote(u"existing"_s), replace, progress.handler())).succeeded());
    EXPECT_EQ(fileContents(existing), "");
    EXPECT_EQ(progress.fractions, QList<double>{1.0});
}

TEST_F(SFTPConnectionTest, FoldersAreMadeRenamedAndRemoved)
{
    const QString made = path(u"made"_s);
    EXPECT_TRUE(awaitFuture(connection->createDirectory(remote(u"made"_s))).succeeded());
    EXPECT_TRUE(QFileInfo(made).isDir());
    // Creating a folder that exists fails with the server's status.
    EXPECT_TRUE(awaitFuture(connection->createDirectory(remote(u"made"_s))).errorAs<SFTPError>().has_value());

    ASSERT_TRUE(writeLocalFile(made + u"/inner"_s, "x"));
    // An entry made by hand that marks "made" as a folder, as remove needs no listing to act on
    // it.
    SFTPEntry folderEntry{u"made"_s, made, remote(u"made"_s), true, false, {}, {}, {}};
    const auto refused = awaitFuture(connection->remove(folderEntry));
    // The folder still holds "inner", so the server's refusal comes back as an SFTPError.
    EXPECT_TRUE(refused.errorAs<SFTPError>().has_value()) << "removal is not recursive";
    EXPECT_TRUE(QFileInfo::exists(made + u"/inner"_s));

    EXPECT_TRUE(awaitFuture(connection->rename(remote(u"made/inner"_s), remote(u"moved"_s))).succeeded());
    EXPECT_EQ(fileContents(path(u"moved"_s)), "x");
    EXPECT_TRUE(awaitFuture(connection->remove(SFTPEntry{u"moved"_s, path(u"moved"_s), remote(u"moved"_s), false, false, {}, {}, {}}))
                    .succeeded());
    // Emptied by the rename, the same folder entry now removes it.
    EXPECT_TRUE(awaitFuture(connection->remove(folderEntry)).succeeded());
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(path(u"moved"_s)));
}

TEST_F(SFTPConnectionTest, NamesThatAreNotUtf8StayReachable)
{
    // Latin-1 "é", two bytes that are never UTF-8, and a valid UTF-8 name.
    const QByteArray names[] = {"caf\xe9", "\xff\xfe", "caf\xc3\xa9"};
    QHash<QByteArray, QByteArray> contents;
    for (const QByteArray &name : names) {
        // Contents name the file by its hex bytes, so a read that reached the wrong file would
        // show.
        contents[name] = "contents of " + name.toHex();
        // SFTPPath::child joins the raw bytes under the folder with no decoding; the file goes to
        // the served account.
        ASSERT_TRUE(writeRawFile(SFTPPath::child(remoteFolder(), name), contents[name], server().account().uid(),
                                 server().account().gid()))
            << name.toHex().toStdString();
    }

    const auto listing = awaitFuture(connection->listDirectory(remoteFolder()));
    ASSERT_TRUE(listing.succeeded()) << listing.errorText().toStdString();
    // All three names, the two that are not UTF-8 among them, are listed as separate entries.
    ASSERT_EQ(listing.value->size(), 3);
    const QByteArray canonical = QFile::encodeName(QFileInfo(folder.path()).canonicalFilePath());
    for (const SFTPEntry &entry : *listing.value) {
        // The raw name is taken from pathBytes, since entry.name may have lost bytes in decoding.
        const QByteArray name = SFTPPath::lastComponent(entry.pathBytes);
        SCOPED_TRACE(name.toHex().toStdString());
        ASSERT_TRUE(contents.contains(name));
        EXPECT_EQ(entry.pathBytes, SFTPPath::child(canonical, name));
        // Invalid bytes become replacement characters in the shown name, while pathBytes keeps
        // them exact.
        EXPECT_EQ(entry.name, QString::fromUtf8(name)) << "shown as far as it decodes";

        const auto read = awaitFuture(connection->readFile(entry.pathBytes, anySize));
        ASSERT_TRUE(read.succeeded()) << read.errorText().toStdString();
        EXPECT_EQ(*read.value, contents[name]);
        // The local copy is named by hex, so its name is plain ASCII whatever the remote name was.
        const QString local = path(u"downloads/"_s + QString::fromLatin1(name.toHex()));
        ASSERT_TRUE(awaitFuture(connection->downloadFile(entry.pathBytes, QUrl::fromLocalFile(local))).succeeded());
        EXPECT_EQ(fileContents(local), contents[name]);

        const auto stat = awaitFuture(connection->stat(entry.pathBytes));
        ASSERT_TRUE(stat.succeeded() && stat.value->has_value()) << stat.errorText().toStdString();
        EXPECT_EQ((*stat.value)->pathBytes, entry.pathBytes);

        // Renamed to another name that is not UTF-8, then removed by the
        // entry that a listing gives for it.
        const QByteArray renamed = entry.pathBytes + "\xa0";
        ASSERT_TRUE(awaitFuture(connection->rename(entry.pathBytes, renamed)).succeeded());
        const auto moved = awaitFuture(connection->stat(renamed));
        ASSERT_TRUE(moved.succeeded() && moved.value->has_value());
        // remove gets the entry stat returned for the new name, so it has to use pathBytes rather
        // than the decoded name.
        EXPECT_TRUE(awaitFuture(connection->remove(**moved.value)).succeeded());
        EXPECT_FALSE(rawFileExists(renamed));
        EXPECT_FALSE(rawFileExists(entry.pathBytes));
    }
    // Only the downloads folder made here remains, so every raw file was removed.
    EXPECT_EQ(namesOf(*awaitFuture(connection->listDirectory(remoteFolder())).value), QStringList{u"downloads"_s});
}

TEST_P(SFTPTransferTest, ReadingStopsAtTheMaximumSize)
{
    // 2 MiB, twice the megabyte limit used below.
    const QByteArray data = randomBytes(2 * 1024 * 1024, 11);
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), data));
    const quint64 megabyte = 1024 * 1024;
    // The expected size passed is the true size, so only the maximum decides the refusal.
    const auto tooLarge = awaitFuture(connection->readFile(remote(u"big"_s), megabyte, quint64(data.size())));
    const auto error = tooLarge.errorAs<SFTPFileTooLarge>();
    ASSERT_TRUE(error.has_value()) << tooLarge.errorText().toStdString();
    // The error carries the limit it was checked against.
    EXPECT_EQ(error->maximumSize(), megabyte);

    // The limit itself is allowed; one byte more is not.
    const auto exact = awaitFuture(connection->readFile(remote(u"big"_s), quint64(data.size())));
    ASSERT_TRUE(exact.succeeded()) << exact.errorText().toStdString();
    EXPECT_EQ(*exact.value, data);
    // One byte under the file's size already fails, while the exact size above succeeds.
    EXPECT_TRUE(awaitFuture(connection->readFile(remote(u"big"_s), quint64(data.size()) - 1))
                    .errorAs<SFTPFileTooLarge>()
                    .has_value());

    // A file without an end: the read gives up at the limit.
    const auto endless = awaitFuture(connection->readFile("/dev/zero", megabyte));
    // /dev/zero never ends, so the read has to stop itself at the limit.
    EXPECT_TRUE(endless.errorAs<SFTPFileTooLarge>().has_value()) << endless.errorText().toStdString();
    EXPECT_TRUE(awaitFuture(connection->listDirectory(remoteFolder())).succeeded()) << "the session is still good";
}

TEST_P(SFTPTransferTest, ServerRefusalsArriveUnmapped)
{
    const auto read = awaitFuture(connection->readFile(remote(u"missing"_s), anySize));
    const auto error = read.errorAs<SFTPError>();
    ASSERT_TRUE(error.has_value()) << read.errorText().toStdString();
    // The server's "no such file" status reaches the caller as it is, not turned into a connection
    // error.
    EXPECT_EQ(error->statusCode(), SFTPError::noSuchFile);
    EXPECT_FALSE(read.errorAs<SSHConnectionError>().has_value());

    // The connection is still good afterwards.
    EXPECT_TRUE(awaitFuture(connection->listDirectory(remoteFolder())).succeeded());
}

TEST_P(SFTPTransferTest, FailedOrCancelledDownloadLeavesNoFile)
{
    // 4 MiB gives many pieces, so the cancel comes well before the end.
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), randomBytes(4 * 1024 * 1024, 3)));
    QDir downloads(path(u"downloads"_s));
    const QString kept = downloads.filePath(u"kept"_s);

    const auto missing = awaitFuture(connection->downloadFile(remote(u"missing"_s), QUrl::fromLocalFile(downloads.filePath(u"new"_s))));
    EXPECT_TRUE(missing.errorAs<SFTPError>().has_value()) << missing.errorText().toStdString();
    // Nothing was made in the downloads folder for a source that does not exist.
    EXPECT_TRUE(downloads.isEmpty());

    // An older file at the target is kept when the download fails.
    ASSERT_TRUE(writeLocalFile(kept, "older"));
    EXPECT_TRUE(awaitFuture(connection->downloadFile(remote(u"missing"_s), QUrl::fromLocalFile(kept))).error);
    EXPECT_EQ(fileContents(kept), "older");

    // Declared before it is assigned so the progress lambda can capture the future by reference
    // and cancel it from a report.
    QFuture<void> download;
    download = connection->downloadFile(remote(u"big"_s), QUrl::fromLocalFile(downloads.filePath(u"cancelled"_s)),
                                        4 * 1024 * 1024, [&download](double, quint64) { download.cancel(); });
    const auto cancelled = awaitFuture(download);
    // The outcome records a cancel, not an error.
    EXPECT_TRUE(cancelled.cancelled);
    // The partial file goes behind the cancel.
    EXPECT_TRUE(waitFor([&] { return downloads.entryList(QDir::Files | QDir::Hidden) == QStringList{u"kept"_s}; }));
}

TEST_P(SFTPTransferTest, RequestsRunBetweenThePiecesOfALongTransfer)
{
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), randomBytes(2 * 1024 * 1024, 5)));
    // Assigned only after readFile is called, so the transfer is already queued when the listing
    // is asked for.
    QFuture<SFTPListing> listing;
    QList<bool> listingDoneAtPiece;
    const auto read = connection->readFile(remote(u"big"_s), anySize, 2 * 1024 * 1024,
                                           [&](double) { listingDoneAtPiece.append(listing.isFinished()); });
    // Asked for once the read has started; the progress lambda samples at each piece whether it
    // has finished.
    listing = connection->listDirectory(remoteFolder());
    ASSERT_TRUE(awaitFuture(read).succeeded());
    ASSERT_GT(listingDoneAtPiece.size(), 2);
    // Index 1 is the report after the second piece; true there means the listing did not wait for
    // the rest of the 2 MiB read.
    EXPECT_TRUE(listingDoneAtPiece[1]) << "the listing ran after the first piece";
    EXPECT_TRUE(awaitFuture(listing).succeeded());
}

TEST_P(SFTPTransferTest, RequestsAskedForAtEveryPieceLeaveTransfersWhole)
{
    // Each piece's report asks for a listing and a stat, which run while
    // the transfer has requests in flight (on a one-channel server, on the
    // channel they use too).
    const QByteArray data = randomBytes(3 * 1024 * 1024 + 5, 6);
    // 3 MiB plus 5 bytes is 49 pieces, the last of them 5 bytes long.
    ASSERT_TRUE(writeLocalFile(path(u"source"_s), data));
    ASSERT_TRUE(writeLocalFile(path(u"replaced"_s), "old"));
    QList<QFuture<SFTPListing>> listings;
    QList<QFuture<std::optional<SFTPEntry>>> stats;
    // Called from every progress report of all four transfers, so many requests pile up while the
    // transfers are in flight.
    const auto askAgain = [&] {
        listings.append(connection->listDirectory(remoteFolder()));
        stats.append(connection->stat(remote(u"source"_s)));
    };
    // The download goes to a local folder apart from the served one.
    QTemporaryDir local;
    const QString copy = local.filePath(u"copy"_s);
    const auto downloaded = connection->downloadFile(remote(u"source"_s), QUrl::fromLocalFile(copy),
                                                     quint64(data.size()), [&](double, quint64) { askAgain(); });
    const auto read = connection->readFile(remote(u"source"_s), anySize, quint64(data.size()),
                                           [&](double) { askAgain(); });
    // Replace and CreateNew both write through a hidden temporary, which hiddenLeftovers checks
    // below.
    const auto written = connection->writeFile(data, remote(u"replaced"_s), replace, [&](double) { askAgain(); });
    const auto created = connection->writeFile(data, remote(u"created"_s), createNew, [&](double) { askAgain(); });

    const auto downloadOutcome = awaitFuture(downloaded);
    ASSERT_TRUE(downloadOutcome.succeeded()) << downloadOutcome.errorText().toStdString();
    const auto readOutcome = awaitFuture(read);
    ASSERT_TRUE(readOutcome.succeeded()) << readOutcome.errorText().toStdString();
    // Compared with == so that a failure does not print a multi-megabyte dump.
    EXPECT_TRUE(*readOutcome.value == data);
    for (const auto *writing : {&written, &created}) {
        const auto outcome = awaitFuture(*writing);
        ASSERT_TRUE(outcome.succeeded()) << outcome.errorText().toStdString();
    }
    EXPECT_TRUE(fileContents(copy) == data);
    EXPECT_TRUE(fileContents(path(u"replaced"_s)) == data);
    EXPECT_TRUE(fileContents(path(u"created"_s)) == data);
    // No temporary is left beside "replaced" or "created" once both writes finished.
    EXPECT_TRUE(hiddenLeftovers(folder.path()).isEmpty());

    // Each of the four transfers reports after every one of its 49 pieces and at the end, so the
    // listings number more than 4 × 48.
    ASSERT_GT(listings.size(), 4 * 48);
    for (qsizetype i = 0; i < listings.size(); ++i) {
        const auto listed = awaitFuture(listings[i]);
        ASSERT_TRUE(listed.succeeded()) << i << ": " << listed.errorText().toStdString();
        // Every listing, even those run mid-write, sees "source".
        EXPECT_TRUE(namesOf(*listed.value).contains(u"source"_s));
        const auto found = awaitFuture(stats[i]);
        ASSERT_TRUE(found.succeeded() && found.value->has_value()) << i << ": " << found.errorText().toStdString();
        // Each stat sees the full size, as "source" is only read, never written.
        EXPECT_EQ((*found.value)->size, quint64(data.size()));
    }
}

TEST_F(SFTPConnectionTest, FailedHomeFolderLookupIsAnErrorAndIsNotRemembered)
{
    // A copy with a fresh id has no stored key, since keys are looked up by host id.
    Host withoutKey = host;
    withoutKey.id = QUuid::createUuid();
    auto lacking = makeConnection(withoutKey);
    const auto failed = awaitFuture(lacking->homeDirectory());
    const auto error = failed.errorAs<SSHConnectionError>();
    ASSERT_TRUE(error.has_value()) << "not answered with \"/\"";
    EXPECT_EQ(error->kind(), SSHConnectionError::Kind::MissingCredential);

    // Once the key is there, the next call connects and asks the server.
    KeychainSecrets::save(sshd->clientPrivateKey(),
                          KeychainSecrets::account(withoutKey.id, KeychainSecretKind::privateKey), false, false);
    // The same connection object tries again: the earlier failure was not kept.
    const auto home = awaitFuture(lacking->homeDirectory());
    ASSERT_TRUE(home.succeeded()) << home.errorText().toStdString();
    // The account's own home, whatever HOME this test runs with.
    const passwd *account = ::getpwnam(host.username.toUtf8().constData());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(*home.value, QByteArray(account->pw_dir));
}

TEST_P(SFTPTransferTest, KilledSessionIsReplacedOnNextUse)
{
    // Connect first, so there is a session to kill.
    ASSERT_TRUE(awaitFuture(connection->listDirectory(remoteFolder())).succeeded());
    // The result must be positive, so at least one session was there to end.
    ASSERT_GT(SshdSessions::killAll(server().port()), 0);
    // Found dead before the request is sent: the next request reconnects.
    const auto afterIdleDrop = awaitFuture(connection->listDirectory(remoteFolder()));
    EXPECT_TRUE(afterIdleDrop.succeeded()) << afterIdleDrop.errorText().toStdString();

    // Dropped during a transfer: that transfer fails as a lost connection...
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), randomBytes(2 * 1024 * 1024, 9)));
    bool killed = false;
    // std::exchange makes the kill happen at the first report only; later reports do nothing.
    const auto interrupted = awaitFuture(connection->readFile(remote(u"big"_s), anySize, 2 * 1024 * 1024, [&](double) {
        if (!std::exchange(killed, true))
            SshdSessions::killAll(server().port());
    }));
    const auto lost = interrupted.errorAs<SSHConnectionError>();
    ASSERT_TRUE(lost.has_value()) << interrupted.errorText().toStdString();
    // The failure is reported as a lost connection, not as a server refusal.
    EXPECT_TRUE(lost->isConnectionLost());
    // ...and the next request connects afresh.
    const auto reread = awaitFuture(connection->readFile(remote(u"big"_s), anySize));
    ASSERT_TRUE(reread.succeeded()) << reread.errorText().toStdString();
    // Compared with the local file, as the written bytes were not kept.
    EXPECT_EQ(*reread.value, fileContents(path(u"big"_s)));
}

TEST_F(SFTPConnectionTest, WorksThroughAJumpHostAndReconnectsBoth)
{
    // Both hosts are on the same sshd; the target is reached through the jump host.
    Host jump = accountKeyHost(3, u"Jump"_s, *sshd);
    Host target = accountKeyHost(4, u"Target"_s, *sshd);
    // Links the target to the jump host passed beside it to makeConnection.
    target.jumpHostID = jump.id;
    auto viaJump = makeConnection(target, jump);
    ASSERT_TRUE(writeLocalFile(path(u"file"_s), "through the jump host"));
    const auto before = awaitFuture(viaJump->readFile(remote(u"file"_s), anySize));
    ASSERT_TRUE(before.succeeded()) << before.errorText().toStdString();
    EXPECT_EQ(*before.value, "through the jump host");

    // Ends both the jump session and the target session, as both are on this sshd's port.
    ASSERT_GT(SshdSessions::killAll(sshd->port()), 0);
    // The jump client notices the drop on a thread of its own, so the first
    // request may still meet the dead session; it then fails as lost.
    const auto first = awaitFuture(viaJump->readFile(remote(u"file"_s), anySize));
    // Either outcome is allowed for this first read, but a failure must be a lost connection.
    if (!first.succeeded()) {
        const auto lost = first.errorAs<SSHConnectionError>();
        ASSERT_TRUE(lost && lost->isConnectionLost()) << first.errorText().toStdString();
    }
    // The second read must find both sessions rebuilt.
    const auto again = awaitFuture(viaJump->readFile(remote(u"file"_s), anySize));
    ASSERT_TRUE(again.succeeded()) << again.errorText().toStdString();
    EXPECT_EQ(*again.value, "through the jump host");
}

// A session that the server ends while nothing is asked of it (its sshd
// process killed, as when the server goes away) is found lost at once and
// told, directly and through a jump host; the next request opens a new
// session, which is told too.
TEST_F(SFTPConnectionTest, AnIdleSessionThatTheServerEndsIsToldAtOnce)
{
    // 30 seconds for each wait, generous on a loaded machine.
    constexpr int waitMs = 30000;
    const Host jump = accountKeyHost(3, u"Jump"_s, *sshd);
    Host target = accountKeyHost(4, u"Target"_s, *sshd);
    target.jumpHostID = jump.id;
    const struct
    {
        const char *name;
        Host host;
        std::optional<Host> jump;
    } cases[] = {{"direct", host, std::nullopt}, {"through a jump host", target, jump}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto watched = makeConnection(c.host, c.jump);
        QList<SFTPSessionChange> changes;
        // Records every session change in order: opened, lost, opened again.
        watched->setSessionHandler([&](const SFTPSessionChange &change) { changes.append(change); });
        ASSERT_TRUE(awaitFuture(watched->connect()).succeeded());
        // Changes are told asynchronously, so the test waits for the first one rather than
        // checking at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, waitMs));
        EXPECT_FALSE(changes.last().isLost());
        ASSERT_TRUE(awaitFuture(watched->reconnect()).succeeded());
        // Lets any queued change be delivered before counting.
        QCoreApplication::processEvents();
        EXPECT_EQ(changes.size(), 1) << "a reconnect keeps a live session";

        ASSERT_GT(SshdSessions::killAll(sshd->port()), 0);
        // No request is made here: the loss must be found while idle.
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }, waitMs)) << "not noticed while idle";
        ASSERT_TRUE(changes.last().isLost());
        // The loss is of the SFTP-connection-closed kind.
        EXPECT_EQ(changes.last().loss().kind(), SSHConnectionError::Kind::SFTPConnectionClosed);

        // The next request opens a new session, told as a third change that is not a loss.
        const auto listing = awaitFuture(watched->listDirectory(remoteFolder()));
        EXPECT_TRUE(listing.succeeded()) << listing.errorText().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 3; }, waitMs));
        EXPECT_FALSE(changes.last().isLost());
    }
}

TEST_F(SFTPConnectionTest, ConnectFailuresAreMapped)
{
    // A loopback port reserved with nothing listening on it, so the connect is refused.
    const ReservedLoopbackPort nothingListens;
    Host closed = host;
    closed.port = nothingListens.port();
    auto refused = makeConnection(closed);
    const auto listing = awaitFuture(refused->listDirectory("/"));
    const auto error = listing.errorAs<SSHConnectionError>();
    ASSERT_TRUE(error.has_value()) << listing.errorText().toStdString();
    EXPECT_EQ(error->kind(), SSHConnectionError::Kind::ConnectionRefused);
    EXPECT_TRUE(awaitFuture(refused->disconnect()).succeeded()) << "disconnect never fails";
}

// A server whose SFTP subsystem takes the channel and never answers: the
// connect fails at the connect time-out, naming what did not answer.
TEST_F(SFTPConnectionTest, AnSFTPServiceThatNeverAnswersTimesOutSayingSo)
{
    // A second sshd for this test alone, whose SFTP subsystem is a process that never reads or
    // writes.
    SshdFixture silent;
    silent.setSftpSubsystem(u"/bin/sleep 100000"_s);
    ASSERT_TRUE(silent.start()) << silent.errorString().toStdString();
    auto unanswered = makeConnection(accountKeyHost(9, u"Silent SFTP"_s, silent));
    // Well beyond the time-out, which a loaded machine may stretch.
    const auto connected = awaitFuture(unanswered->connect(), 120000);
    const auto error = connected.errorAs<SSHConnectionError>();
    ASSERT_TRUE(error.has_value()) << connected.errorText().toStdString();
    EXPECT_EQ(error->kind(), SSHConnectionError::Kind::SFTPServiceDidNotAnswer);
    EXPECT_EQ(error->errorDescription(),
              u"Connection timed out. The host answered, but its SFTP service didn't answer within 30 seconds — it "
              u"may be stuck or misconfigured."_s);
    // Counted as a lost connection, which a retry may recover, not as a permanent failure.
    EXPECT_TRUE(error->isConnectionLost());
    EXPECT_FALSE(error->isPermanentFailure());
}

// Servers that sign in but serve no SFTP: each says which.
TEST_F(SFTPConnectionTest, AServerWithoutAnSFTPServiceSaysSo)
{
    const struct
    {
        const char *server;
        QString subsystem;
        QStringList config;
        SSHConnectionError expected;
    } cases[] = {
        {"no Subsystem line", QString(), {}, SSHConnectionError(SSHConnectionError::Kind::SFTPServiceMissing)},
        {"a service that ends at once", u"/bin/true"_s, {},
         SSHConnectionError(SSHConnectionError::Kind::SFTPServiceEnded)},
        // What it said in place of SFTP is quoted, its first line only.
        {"a login shell that prints text", u"/bin/echo This account is currently not available."_s, {},
         SSHConnectionError::sftpServiceSentText(u"This account is currently not available."_s)},
        {"a ForceCommand that echoes", u"internal-sftp"_s, {u"ForceCommand /bin/echo forced words"_s},
         SSHConnectionError::sftpServiceSentText(u"forced words"_s)},
        {"no sessions allowed", u"internal-sftp"_s, {u"MaxSessions 0"_s},
         SSHConnectionError::forwardRefused(SSHConnectionError::Kind::SessionRefused, u"open failed"_s,
                                            u"connect failed"_s)},
    };
    // Ids from 10 up give each case's host an identity of its own.
    uint id = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        // Each case starts its own sshd with its extra configuration lines.
        SshdFixture server(c.config);
        server.setSftpSubsystem(c.subsystem);
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        auto connection = makeConnection(accountKeyHost(id++, QString::fromLatin1(c.server), server));
        const auto connected = awaitFuture(connection->connect());
        const auto error = connected.errorAs<SSHConnectionError>();
        ASSERT_TRUE(error.has_value()) << connected.errorText().toStdString();
        // The whole expected error is compared; its description is printed on a mismatch.
        EXPECT_EQ(*error, c.expected) << error->errorDescription().toStdString();
    }
    // The two descriptions are checked directly, without any server.
    EXPECT_EQ(SSHConnectionError(SSHConnectionError::Kind::SFTPServiceMissing).errorDescription(),
              u"The server offers no SFTP service: it refused to start one for this account."_s);
    // The escape character shows as ^[, and the quote is wrapped in the Unicode isolates U+2068
    // and U+2069, so the server's text appears literally instead of acting on a terminal or the
    // text direction.
    EXPECT_EQ(SSHConnectionError::sftpServiceSentText(u"Go away\x1b[31m"_s).errorDescription(),
              u"The server's SFTP service answered with text instead of SFTP: “\u2068Go away^[[31m\u2069”. Something "
              u"on the server (the account's login shell, or a command it forces) prints it where SFTP belongs."_s);
}

// An account whose password must be changed signs in, and then sshd ends
// its SFTP service at once: what PAM said of the account came as a banner
// after the credential, and is quoted, as sftp shows it.
TEST_F(SFTPConnectionTest, AServiceEndedAfterTheSignInQuotesWhatTheServerSaidOfIt)
{
    // The notice lives in a temporary folder of its own, for pam_echo to read.
    QTemporaryDir pamText;
    const QString notice = pamText.filePath(u"notice"_s);
    ASSERT_TRUE(writeLocalFile(notice, "You are required to change your password immediately (administrator "
                                       "enforced)\n"));
    // pam_echo prints the notice's file to the client during the account stage; pam_unix then runs
    // the account's own checks.
    PamPasswordSshd server({}, "account required pam_echo.so file=" + QFile::encodeName(notice)
                                   + "\naccount required pam_unix.so\n");
    // /bin/true ends the SFTP service at once, after the sign-in succeeded.
    server.setSftpSubsystem(u"/bin/true"_s);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    auto connection = makeConnection(accountKeyHost(20, u"Expired"_s, server));
    const auto connected = awaitFuture(connection->connect());
    const auto error = connected.errorAs<SSHConnectionError>();
    ASSERT_TRUE(error.has_value()) << connected.errorText().toStdString();
    // The PAM text, sent as a banner after the credential, is quoted without its trailing newline.
    EXPECT_EQ(error->errorDescription(),
              u"The server's SFTP service ended and closed its channel. It said: “\u2068You are required to change "
              u"your password immediately (administrator enforced)\u2069”"_s);
}

TEST_P(SFTPTransferTest, ReplacingWritesATemporaryThatOthersCannotReadThenKeepsTheMode)
{
    const QByteArray original = randomBytes(300 * 1024, 11);
    const QString target = path(u"secret"_s);
    ASSERT_TRUE(writeLocalFile(target, original));
    // 0640: the replaced file must end with this mode, not the temporary's.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);

    // Looked at between the pieces, while the worker waits for the report.
    QList<mode_t> temporaryModes;
    QList<QByteArray> targetWhileWriting;
    // 256 KiB is exactly four pieces: four reports while writing and one at the end.
    const QByteArray replacement = randomBytes(256 * 1024, 12);
    const auto written = awaitFuture(connection->writeFile(replacement, remote(u"secret"_s), replace, [&](double) {
        // Every hidden temporary present at this moment is checked for 0600, readable only by its
        // owner.
        for (const QString &name : hiddenLeftovers(folder.path()))
            temporaryModes.append(modeOf(path(name)));
        // The target's contents at each report; all but the last must still be the original.
        targetWhileWriting.append(fileContents(target));
    }));
    ASSERT_TRUE(written.succeeded()) << written.errorText().toStdString();
    EXPECT_EQ(fileContents(target), replacement);
    ASSERT_FALSE(temporaryModes.isEmpty());
    for (const mode_t mode : std::as_const(temporaryModes))
        EXPECT_EQ(mode, mode_t(0600));
    // The last report comes at the end, after the new file took the name, so it is left out.
    for (qsizetype i = 0; i + 1 < targetWhileWriting.size(); ++i)
        EXPECT_EQ(targetWhileWriting[i], original) << "the old file is whole until the end";
    EXPECT_EQ(modeOf(target), mode_t(0640));
    // Owner and group stay the served account's.
    EXPECT_EQ(QFileInfo(target).ownerId(), server().account().uid());
    EXPECT_EQ(QFileInfo(target).groupId(), server().account().gid());
    EXPECT_TRUE(hiddenLeftovers(folder.path()).isEmpty());
}

TEST_P(SFTPTransferTest, ReplacingThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    // The link sits in the top folder and points into "real", so a temporary in either folder
    // would show.
    ASSERT_TRUE(makeLocalFolder(path(u"real"_s)));
    ASSERT_TRUE(writeLocalFile(path(u"real/file"_s), "old"));
    ASSERT_TRUE(QFile::link(path(u"real/file"_s), path(u"link"_s)));

    // Written through the link's path.
    ASSERT_TRUE(awaitFuture(connection->writeFile("new", remote(u"link"_s), replace)).succeeded());
    // The link itself is not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(path(u"link"_s)).isSymLink());
    EXPECT_EQ(fileContents(path(u"real/file"_s)), "new");
    // Neither the link's folder nor the target's keeps a temporary.
    EXPECT_TRUE(hiddenLeftovers(path(u"real"_s)).isEmpty());
    EXPECT_TRUE(hiddenLeftovers(folder.path()).isEmpty());
}

TEST_P(SFTPTransferTest, CancelledOrFailedWritesLeaveTheOldFileAndNoPartialFile)
{
    const QByteArray original = "the original";
    ASSERT_TRUE(writeLocalFile(path(u"kept"_s), original));
    // 4 MiB, so cancelling at the first report leaves most of it unsent.
    const QByteArray big = randomBytes(4 * 1024 * 1024, 13);

    struct Case
    {
        const char *name;
        QString remoteName;
        SFTPWriteMode mode;
    };
    const Case cases[] = {{"replace", u"kept"_s, replace},
                          {"new name", u"fresh"_s, createNew},
                          {"new name, replacing whatever comes", u"other"_s, replace}};
    // True once either new name shows; the cancelled writes must never make one visible.
    const auto aNewNameShows = [&] { return QFileInfo::exists(path(u"fresh"_s)) || QFileInfo::exists(path(u"other"_s)); };
    // On loopback, and on a link of 300 ms round trip, where the answers to
    // a cancelled write are still on their way long after the cancel.
    for (const std::chrono::milliseconds delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(150)}) {
        // Without a delay the connection goes straight to the server; with one it goes through a
        // relay.
        std::unique_ptr<DelayRelay> relay;
        Host linked = host;
        if (delay.count() > 0) {
            // 150 ms each way gives the 300 ms round trip named above.
            relay = std::make_unique<DelayRelay>(server().port(), delay);
            linked.port = relay->port();
        }
        auto link = makeConnection(linked);
        // Sign in once before counting the logins.
        ASSERT_TRUE(awaitFuture(link->listDirectory(remoteFolder())).succeeded());
        // Counting "Accepted " lines in the sshd log counts sign-ins, so an unchanged count later
        // shows no reconnect happened.
        const qsizetype logins = server().log().count("Accepted ");
        for (const Case &row : cases) {
            SCOPED_TRACE(testing::Message() << row.name << ", " << delay.count() << " ms each way");
            bool newNameSeen = false;
            QFuture<void> writing;
            // Checked at every report: no new name may appear while writing.
            writing = link->writeFile(big, remote(row.remoteName), row.mode, [&](double) {
                newNameSeen = newNameSeen || aNewNameShows();
                // The link goes quiet at the cancel: it ends without
                // waiting for the server.
                if (relay)
                    relay->hold();
                // Cancels from inside the report, while the held relay keeps the server's answers
                // from arriving.
                writing.cancel();
            });
            // The write ends as cancelled without waiting for those answers.
            EXPECT_TRUE(awaitFuture(writing).cancelled);
            if (relay) {
                // With the relay held, the temporary is still on disk when the cancel returns.
                EXPECT_FALSE(hiddenLeftovers(folder.path()).isEmpty()) << "the clean-up is still to come";
                // Releasing lets the delayed traffic through, and with it the clean-up.
                relay->release();
            }
            // Cleaned up behind the cancel, with no request after it.
            EXPECT_TRUE(waitFor([&] { return hiddenLeftovers(folder.path()).isEmpty(); }));
            EXPECT_EQ(fileContents(path(u"kept"_s)), original);
            // The new name appeared neither during nor after the write.
            EXPECT_FALSE(newNameSeen || aNewNameShows());
        }
        // The server answered all along: nothing was cut off, and the same
        // session serves on.
        ASSERT_TRUE(awaitFuture(link->listDirectory(remoteFolder())).succeeded());
        // No new sign-in: every cancel left the same session in use.
        EXPECT_EQ(server().log().count("Accepted "), logins) << delay.count() << " ms each way";
    }

    // A killed session: the write fails as a lost connection, and the next
    // session removes what it left once asked to.
    for (const Case &row : cases) {
        // Here the session itself is killed during each kind of write.
        SCOPED_TRACE(row.name);
        bool killed = false;
        const auto interrupted = awaitFuture(connection->writeFile(big, remote(row.remoteName), row.mode,
                                                                   [&](double) {
                                                                       if (!std::exchange(killed, true))
                                                                           SshdSessions::killAll(server().port());
                                                                   }));
        const auto lost = interrupted.errorAs<SSHConnectionError>();
        ASSERT_TRUE(lost.has_value()) << interrupted.errorText().toStdString();
        EXPECT_EQ(fileContents(path(u"kept"_s)), original);
        // This listing reconnects after the kill.
        ASSERT_TRUE(awaitFuture(connection->listDirectory(remoteFolder())).succeeded());
        // What the killed session left is removed by the new session only when asked.
        ASSERT_TRUE(awaitFuture(connection->removeLeftovers()).succeeded());
        EXPECT_FALSE(aNewNameShows());
        EXPECT_TRUE(hiddenLeftovers(folder.path()).isEmpty());
    }
}

TEST_P(SFTPTransferTest, WhatAKilledServerLeftIsRemovedByTheNextSessionAfterARestart)
{
    QTemporaryDir data;
    const QString store = data.filePath(u"sftp-leftovers.json"_s);
    // The key the leftovers record is read by: user, host and port.
    const SFTPLeftovers::Server serverAccount{host.username, host.hostname, host.port};
    const QByteArray original = "the original";
    ASSERT_TRUE(writeLocalFile(path(u"kept"_s), original));
    const QByteArray big = randomBytes(4 * 1024 * 1024, 17);
    // One write replacing an existing file and one creating a new name, each killed midway.
    for (const auto &[name, mode] :
         {std::pair{u"kept"_s, replace}, std::pair{u"fresh"_s, createNew}}) {
        SCOPED_TRACE(name.toStdString());
        {
            // The app's run in which the server died mid-write, then ended.
            SFTPConnection killedRun(host, std::nullopt, questions.handler(), std::make_shared<SFTPLeftovers>(store));
            // The connection is given a leftovers record backed by the store file; the enclosing
            // block ends it, as the end of a run would.
            bool killed = false;
            const auto interrupted = awaitFuture(killedRun.writeFile(big, remote(name), mode, [&](double) {
                if (!std::exchange(killed, true))
                    SshdSessions::killAll(server().port());
            }));
            ASSERT_TRUE(interrupted.errorAs<SSHConnectionError>().has_value()) << interrupted.errorText().toStdString();
        }
        // The server was killed before it could remove the temporary, so exactly one remains.
        ASSERT_EQ(hiddenLeftovers(folder.path()).size(), 1) << "the killed server kept the temporary";
        EXPECT_EQ(fileContents(path(u"kept"_s)), original);
        // The new name never appears, as the temporary was never renamed to it.
        EXPECT_FALSE(QFileInfo::exists(path(u"fresh"_s)));

        // The next run's first session to that server removes it when asked
        // to, after its first listing.
        const auto nextRunLeftovers = std::make_shared<SFTPLeftovers>(store);
        // A fresh record read from the same store stands for the next run.
        SFTPConnection nextRun(host, std::nullopt, questions.handler(), nextRunLeftovers);
        ASSERT_TRUE(awaitFuture(nextRun.listDirectory(remoteFolder())).succeeded());
        EXPECT_EQ(hiddenLeftovers(folder.path()).size(), 1) << "the listing does not wait for the removal";
        ASSERT_TRUE(awaitFuture(nextRun.removeLeftovers()).succeeded());
        EXPECT_TRUE(hiddenLeftovers(folder.path()).isEmpty());
        // The in-memory record no longer names anything for this server.
        EXPECT_TRUE(nextRunLeftovers->takeLeftOn(serverAccount).isEmpty());
        // A third reading of the store finds nothing, so the removal was written back.
        EXPECT_TRUE(SFTPLeftovers(store).takeLeftOn(serverAccount).isEmpty()) << "the store file forgot it too";
    }
}

// As many leftovers as the record keeps wait for the first listing, then go
// with many removals in flight and one write of the record.
TEST_P(SFTPTransferTest, LeftoversGoAfterTheListingWithOneWriteOfTheirRecord)
{
    QTemporaryDir data;
    const QString store = data.filePath(u"sftp-leftovers.json"_s);
    const SFTPLeftovers::Server serverAccount{host.username, host.hostname, host.port};
    QList<QByteArray> temporaries;
    // Fills the record up to its maximum count, each a temporary name beside a file of its own.
    for (qsizetype i = 0; i < SFTPLeftovers::maximumCount; ++i) {
        temporaries.append(SFTPTemporaryName::beside(remote(u"file-%1"_s.arg(i)), SFTPTemporaryName::newContents));
        // decodeName turns the byte path back into a QString for the local write.
        ASSERT_TRUE(writeLocalFile(QFile::decodeName(temporaries.constLast()), "left"));
    }
    // Writes the store directly, as a run that ended before its clean-up would have left it.
    ASSERT_TRUE(LeftoversFile::write(store, serverAccount, temporaries));

    SFTPConnection next(host, std::nullopt, questions.handler(), std::make_shared<SFTPLeftovers>(store));
    ASSERT_TRUE(awaitFuture(next.listDirectory(remoteFolder())).succeeded());
    EXPECT_EQ(hiddenLeftovers(folder.path()).size(), temporaries.size()) << "the listing waits for none of them";
    // Started after the listing, so only store writes made by removeLeftovers are counted.
    StoreWrites writes(store);
    const auto removed = awaitFuture(next.removeLeftovers());
    ASSERT_TRUE(removed.succeeded()) << removed.errorText().toStdString();
    EXPECT_TRUE(hiddenLeftovers(folder.path()).isEmpty());
    // All the removals are recorded with a single rewrite of the store, not one per file.
    EXPECT_EQ(writes.count(), 1);
    EXPECT_TRUE(SFTPLeftovers(store).takeLeftOn(serverAccount).isEmpty());
    // Nothing is left: nothing is asked of the server, and nothing written.
    ASSERT_TRUE(awaitFuture(next.removeLeftovers()).succeeded());
    // Still one: the second call found nothing to do and wrote nothing.
    EXPECT_EQ(writes.count(), 1);
}

// A record that no write could have made removes nothing, whatever it names:
// a NUL would end the path that the server is sent before its last
// component.
TEST_F(SFTPConnectionTest, ARecordThatNoWriteCouldHaveMadeRemovesNothing)
{
    QTemporaryDir data;
    const QString store = data.filePath(u"sftp-leftovers.json"_s);
    const SFTPLeftovers::Server serverAccount{host.username, host.hostname, host.port};
    // Files of the account that the record's odd entries must not touch.
    for (const QString &name : {u"victim.txt"_s, u".bashrc"_s})
        ASSERT_TRUE(writeLocalFile(path(name), "the person's own"));
    const QByteArray ours = SFTPTemporaryName::beside(remote(u"kept"_s), SFTPTemporaryName::newContents);
    ASSERT_TRUE(writeLocalFile(QFile::decodeName(ours), "left"));
    // The first two entries put a NUL right after a real file's path, followed by what looks like
    // a temporary's name; only the third is a temporary a write could make.
    ASSERT_TRUE(LeftoversFile::write(store, serverAccount,
                                     {remote(u"victim.txt"_s) + "\0/.x.ottavel-new-1a"_ba,
                                      remote(u".bashrc"_s) + "\0.z.ottavel-new-2b"_ba, ours}));

    SFTPConnection next(host, std::nullopt, questions.handler(), std::make_shared<SFTPLeftovers>(store));
    ASSERT_TRUE(awaitFuture(next.listDirectory(remoteFolder())).succeeded());
    ASSERT_TRUE(awaitFuture(next.removeLeftovers()).succeeded());
    // The genuine temporary is still removed.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(ours)));
    // Both files keep their contents.
    for (const QString &name : {u"victim.txt"_s, u".bashrc"_s})
        EXPECT_EQ(fileContents(path(name)), "the person's own") << name.toStdString();
}

TEST_P(SFTPTransferTest, UploadsStreamALocalFileAndNameAnUnreadableOne)
{
    // Three full pieces and 5 bytes: four piece reports, then the end.
    const QByteArray data = randomBytes(3 * 65536 + 5, 14);
    QTemporaryDir local;
    ASSERT_TRUE(writeLocalFile(local.filePath(u"photo.jpg"_s), data));
    ProgressLog progress;
    const auto uploaded = awaitFuture(
        connection->uploadFile(local.filePath(u"photo.jpg"_s), remote(u"photo.jpg"_s), createNew, progress.handler()));
    ASSERT_TRUE(uploaded.succeeded()) << uploaded.errorText().toStdString();
    EXPECT_EQ(fileContents(path(u"photo.jpg"_s)), data);
    // An upload reports like a write of the same size.
    EXPECT_EQ(progress.fractions, expectedProgress(data.size()));

    // Missing, a folder, and a FIFO that no one writes (opening it for
    // reading must not wait for a writer).
    ASSERT_TRUE(QDir(local.path()).mkdir(u"folder"_s));
    // A FIFO with no writer: an ordinary blocking open for reading would wait for one forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(local.filePath(u"pipe"_s)).constData(), 0600), 0);
    for (const QString &name : {u"gone.txt"_s, u"folder"_s, u"pipe"_s}) {
        SCOPED_TRACE(name.toStdString());
        const auto refused = awaitFuture(connection->uploadFile(local.filePath(name), remote(name), createNew));
        // All three are refused with the same user-facing message, naming the local file inside
        // Unicode isolates.
        EXPECT_EQ(SSHConnectionError::userFacingMessage(refused.error), u"Couldn't read \u201C\u2068%1\u2069\u201D."_s.arg(name));
        // No remote file is made for a source that could not be read.
        EXPECT_FALSE(QFileInfo::exists(path(name)));
    }
}

// A folder that refuses new files takes no temporary: its file is rewritten
// in place only where the write allows it, and otherwise left as it was.
TEST_P(SFTPTransferTest, AFolderThatRefusesNewFilesGetsItsFileRewrittenInPlaceOnlyWhenAllowed)
{
    // A real local account, so the server applies that account's permissions.
    ScopedLocalAccount account;
    // Skipped where an account cannot be made or given a password.
    if (!account.isValid() || !account.setRandomPassword())
        GTEST_SKIP() << account.errorString().toStdString();
    const passwd *user = ::getpwnam(account.name().toUtf8().constData());
    ASSERT_NE(user, nullptr);
    // The folder is root's and closed to the account; the file in it is the
    // account's own.
    ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString file = path(u"theirs.txt"_s);
    ASSERT_TRUE(writeLocalFile(file, "old text"));
    // The file itself is the account's, with mode 0640, so the account can write to it where it
    // stands.
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), user->pw_uid, user->pw_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);

    // Signs in by password as that account.
    const Host asAccount = passwordHost(8, u"Account"_s, server(), account.name(), account.password());
    auto connectionAsAccount = makeConnection(asAccount);
    // Plain Replace refuses instead of rewriting in place, since no temporary can be made beside
    // the file.
    const auto refused = awaitFuture(connectionAsAccount->writeFile("new", remote(u"theirs.txt"_s), replace));
    EXPECT_TRUE(refused.errorAs<SFTPSafeReplaceRefused>().has_value()) << refused.errorText().toStdString();
    // The message names the file and says it was left as it was.
    EXPECT_EQ(refused.errorText(),
              u"This folder doesn't allow a safe replace, so \u201C\u2068theirs.txt\u2069\u201D was left as it was."_s);
    EXPECT_EQ(fileContents(file), "old text");
    // A file the account cannot write either: no rewrite in place would
    // help, so the server's refusal is what is told.
    const QString rootsFile = path(u"roots.txt"_s);
    ASSERT_TRUE(writeLocalFile(rootsFile, "root's text"));
    ASSERT_EQ(::chmod(QFile::encodeName(rootsFile).constData(), 0644), 0);
    // roots.txt is root's with mode 0644: the account can write neither the folder nor this file.
    const auto denied = awaitFuture(connectionAsAccount->writeFile("new", remote(u"roots.txt"_s), replace));
    const auto deniedError = denied.errorAs<SFTPError>();
    ASSERT_TRUE(deniedError.has_value()) << denied.errorText().toStdString();
    // No replace refusal: the server's permission error is passed on instead.
    EXPECT_FALSE(denied.errorAs<SFTPSafeReplaceRefused>().has_value());
    EXPECT_EQ(deniedError->statusCode(), SFTPError::permissionDenied);
    EXPECT_TRUE(denied.errorText().contains(u"Permission denied"_s)) << denied.errorText().toStdString();
    EXPECT_EQ(fileContents(rootsFile), "root's text");

    // ReplaceEvenInPlace accepts rewriting the file where it stands when no temporary can be made.
    const auto written =
        awaitFuture(connectionAsAccount->writeFile("new", remote(u"theirs.txt"_s), SFTPWriteMode::ReplaceEvenInPlace));
    ASSERT_TRUE(written.succeeded()) << written.errorText().toStdString();
    EXPECT_EQ(fileContents(file), "new");
    // Mode 0640 and the account's ownership are kept.
    EXPECT_EQ(modeOf(file), mode_t(0640));
    EXPECT_EQ(QFileInfo(file).ownerId(), user->pw_uid);
    EXPECT_TRUE(hiddenLeftovers(folder.path()).isEmpty());

    // A new name there is refused, and nothing is left behind.
    for (const SFTPWriteMode mode : {createNew, SFTPWriteMode::ReplaceEvenInPlace}) {
        // A new name can be made neither in place nor through a temporary, so both modes get the
        // server's error.
        const auto refusedNew = awaitFuture(connectionAsAccount->writeFile("x", remote(u"new.txt"_s), mode));
        EXPECT_TRUE(refusedNew.errorAs<SFTPError>().has_value()) << refusedNew.errorText().toStdString();
        EXPECT_FALSE(refusedNew.errorAs<SFTPSafeReplaceRefused>().has_value());
        EXPECT_FALSE(QFileInfo::exists(path(u"new.txt"_s)));
    }
}

TEST_F(SFTPConnectionTest, ReplacingAGroupSharedFileOfAnotherOwnerKeepsItsGroup)
{
    // A second account, whose ownership differs from the file's.
    ScopedLocalAccount saver;
    if (!saver.isValid())
        GTEST_SKIP() << saver.errorString().toStdString();
    // Root's folder and file, both writable by a group the saver belongs to
    // (the saver's own group is another).
    const QByteArray sharedFolder = QFile::encodeName(folder.path());
    // Root owns the folder; the shared group can write it (0775), so the saver can make a
    // temporary there.
    ASSERT_EQ(::chown(sharedFolder.constData(), 0, saver.sharedGroupId()), 0);
    ASSERT_EQ(::chmod(sharedFolder.constData(), 0775), 0);
    const QString file = path(u"shared.txt"_s);
    ASSERT_TRUE(writeLocalFile(file, "old"));
    // The file is root's too, writable by the shared group.
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, saver.sharedGroupId()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0664), 0);

    Host asSaver = accountKeyHost(10, u"Saver"_s, *sshd);
    // The same key sign-in, but as the saver account.
    asSaver.username = saver.name();
    auto connectionAsSaver = makeConnection(asSaver);
    const auto written = awaitFuture(connectionAsSaver->writeFile("new", remote(u"shared.txt"_s), replace));
    ASSERT_TRUE(written.succeeded()) << written.errorText().toStdString();
    EXPECT_EQ(fileContents(file), "new");
    // The replacement is a new file the saver made, so the saver owns it rather than root.
    EXPECT_EQ(QFileInfo(file).ownerId(), saver.uid()) << "only root can give a file away";
    // The group is set back to the shared group, which the saver belongs to.
    EXPECT_EQ(QFileInfo(file).groupId(), saver.sharedGroupId()) << "the group can still write to it";
    // Mode 0664 is carried over to the new file.
    EXPECT_EQ(modeOf(file), mode_t(0664));
    EXPECT_TRUE(hiddenLeftovers(folder.path()).isEmpty());
}

TEST_F(SFTPConnectionTest, ADownloadThatWouldFillItsDiskStopsWithRoomToSpare)
{
    // A 64 MiB disk; the margin is diskSize / 100 * 5, 3,355,440 bytes by integer division.
    constexpr quint64 diskSize = 64 * 1024 * 1024;
    const SmallDisk disk(diskSize);
    if (!disk.isValid())
        GTEST_SKIP() << disk.errorString().toStdString();
    // Made after the disk, so that its worker writes to it.
    auto toSmallDisk = makeConnection(host);

    // A file without an end, announced (as devices are) with the size 0.
    ProgressLog progress;
    // An expected size of 0, so the download reports every piece.
    const auto endless = awaitFuture(toSmallDisk->downloadFile(
        "/dev/zero", QUrl::fromLocalFile(disk.path() + u"/zero"_s), 0, progress.downloadHandler()));
    // The download must fail: nothing else stops a read of /dev/zero.
    ASSERT_TRUE(endless.error) << "a download of /dev/zero ended";
    const QString message = SSHConnectionError::userFacingMessage(endless.error);
    EXPECT_TRUE(message.startsWith(u"The download stopped after "_s)) << message.toStdString();
    // The margin as byteCountText formats it, 5% of the disk.
    const QString margin = byteCountText(diskSize / 100 * 5);
    EXPECT_TRUE(message.endsWith(u" so that the disk it is saved to keeps "_s + margin + u" free."_s))
        << message.toStdString();
    // The partial file is removed, leaving the disk empty.
    EXPECT_TRUE(QDir(disk.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Every piece was reported past the size of 0, with what had come; the
    // last one left the margin (5% of the disk) free.
    ASSERT_FALSE(progress.received.isEmpty());
    // Every report is 1.0, as the bytes received always exceed the size of 0.
    EXPECT_EQ(progress.fractions, QList<double>(progress.received.size(), 1.0));
    // The first report comes after one 65,536-byte piece.
    EXPECT_EQ(progress.received.constFirst(), 65536u);
    // More than half the disk was filled before it stopped.
    EXPECT_GT(progress.received.constLast(), diskSize / 2);
    // And the last report leaves at least diskSize / 20, 3,355,443 bytes, free.
    EXPECT_LE(progress.received.constLast(), diskSize - diskSize / 20);

    const auto after = awaitFuture(toSmallDisk->listDirectory(remoteFolder()));
    EXPECT_TRUE(after.succeeded()) << "the session still serves: " << after.errorText().toStdString();
}

TEST_P(SFTPTransferTest, PosixRenameReplacesInOneStep)
{
    // Opens a session directly, below SFTPConnection, with its own cancellation and link watch.
    const auto session = SFTPSession::open(host, std::nullopt, questions.handler(), std::make_shared<SSHCancellation>(),
                                           std::make_shared<SFTPLinkWatch>());
    // True only when the parameter picked the one-channel server.
    EXPECT_EQ(session->sharesOneChannel(), GetParam() == TransferChannel::Shared);
    ASSERT_TRUE(writeLocalFile(path(u"new"_s), "new"));
    ASSERT_TRUE(writeLocalFile(path(u"target"_s), "old"));
    // Renames over an existing target; success returns true.
    ASSERT_TRUE(session->posixRename(remote(u"new"_s), remote(u"target"_s)));
    EXPECT_EQ(fileContents(path(u"target"_s)), "new");
    EXPECT_FALSE(QFileInfo::exists(path(u"new"_s)));

    // A refusal carries the server's status, and the channel stays usable.
    try {
        // A refusal throws SFTPError carrying the server's status.
        session->posixRename(remote(u"missing"_s), remote(u"target"_s));
        ADD_FAILURE() << "a missing file was renamed";
    } catch (const SFTPError &refused) {
        EXPECT_EQ(refused.statusCode(), SFTPError::noSuchFile);
    }
    ASSERT_TRUE(writeLocalFile(path(u"again"_s), "again"));
    EXPECT_TRUE(session->posixRename(remote(u"again"_s), remote(u"target"_s)));
    EXPECT_EQ(fileContents(path(u"target"_s)), "again");
    // libssh's own channel still answers after ours was used.
    EXPECT_EQ(session->realPath(remote(u"target"_s)), remote(u"target"_s));
}

namespace {

// A few milliseconds each way: enough for requests sent without waiting to
// be in flight together, which loopback alone hardly shows.
constexpr std::chrono::milliseconds relayDelay{3};

class SFTPThroughARelayTest : public SFTPTransferTest
{
protected:
    void SetUp() override
    {
        // The base SetUp may skip; otherwise its direct connection is replaced by one through the
        // relay.
        SFTPTransferTest::SetUp();
        if (IsSkipped())
            return;
        // Relays to whichever sshd the parameter picked, adding 3 ms each way.
        relay = std::make_unique<DelayRelay>(server().port(), relayDelay);
        // A port of 0 would leave the connection nowhere to go, so the test stops.
        ASSERT_NE(relay->port(), 0);
        Host relayed = host;
        relayed.port = relay->port();
        // Replaces the base's direct connection; the unique_ptr destroys the old one here.
        connection = makeConnection(relayed);
    }

    std::unique_ptr<DelayRelay> relay;
};

INSTANTIATE_TEST_SUITE_P(Channels, SFTPThroughARelayTest,
                         ::testing::Values(TransferChannel::OfItsOwn, TransferChannel::Shared), channelName);

} // namespace

TEST_P(SFTPThroughARelayTest, TransfersAreByteExactWhateverTheExpectedSize)
{
    QTemporaryDir local;
    // Sizes including 1 byte and just around one piece.
    for (const qsizetype size : {0, 1, 65535, 65536, 65537, 3 * 1024 * 1024 + 7}) {
        const QByteArray data = randomBytes(size, quint32(size) + 21);
        const QString name = u"file-%1"_s.arg(size);
        ASSERT_TRUE(writeLocalFile(local.filePath(name), data));

        // Uploaded from a local file over an older file, which stays whole
        // until the new one takes its place.
        const QByteArray older = "older contents";
        ASSERT_TRUE(writeLocalFile(path(name), older));
        ProgressLog uploadProgress;
        QList<QByteArray> targetWhileUploading;
        // A handler of its own records fractions and, at each report, the target's contents.
        const auto uploaded = awaitFuture(connection->uploadFile(local.filePath(name), remote(name), replace,
                                                                 [&](double fraction) {
                                                                     uploadProgress.fractions.append(fraction);
                                                                     targetWhileUploading.append(fileContents(path(name)));
                                                                 }));
        ASSERT_TRUE(uploaded.succeeded()) << size << ": " << uploaded.errorText().toStdString();
        EXPECT_EQ(fileContents(path(name)), data) << size;
        EXPECT_EQ(uploadProgress.fractions, expectedProgress(size)) << size;
        // The last report comes after the new file took the target's place, so it is dropped
        // before the check.
        targetWhileUploading.removeLast();
        for (const QByteArray &seen : std::as_const(targetWhileUploading))
            ASSERT_EQ(seen, older) << size;

        struct Expected
        {
            const char *name;
            std::optional<quint64> size;
        };
        // Integer half: for sizes 0 and 1 it is 0, which gives no scale.
        const quint64 half = quint64(size / 2);
        for (const Expected &expected : {Expected{"absent", std::nullopt}, Expected{"smaller", half},
                                         Expected{"larger", quint64(size) + 100000}}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, expected size " << expected.name);
            // A positive expected size scales the fractions; absent or 0 gives only the final 1.0.
            // For 65537 bytes expected as 32768: 1.0, 1.0, then the final 1.0.
            const QList<double> progressShape =
                expected.size.value_or(0) > 0 ? expectedProgress(size, qsizetype(*expected.size)) : QList<double>{1.0};

            ProgressLog readProgress;
            const auto read = awaitFuture(connection->readFile(remote(name), anySize, expected.size, readProgress.handler()));
            ASSERT_TRUE(read.succeeded()) << read.errorText().toStdString();
            EXPECT_TRUE(*read.value == data);
            EXPECT_EQ(readProgress.fractions, progressShape);

            // A download reports every piece when it has an expected size,
            // even 0, so that what comes past it shows.
            ProgressLog downloadProgress;
            const QString copy = local.filePath(u"copy-"_s + expected.name + name);
            const auto downloaded = awaitFuture(connection->downloadFile(remote(name), QUrl::fromLocalFile(copy),
                                                                         expected.size, downloadProgress.downloadHandler()));
            ASSERT_TRUE(downloaded.succeeded()) << downloaded.errorText().toStdString();
            EXPECT_TRUE(fileContents(copy) == data);
            // The number of reports a download of this size makes when it has any expected size, 0
            // included.
            const qsizetype reports = expectedProgress(size).size();
            // An expected 0 still gives one report per piece, all 1.0; otherwise downloads match
            // reads.
            EXPECT_EQ(downloadProgress.fractions,
                      expected.size == quint64(0) ? QList<double>(reports, 1.0) : progressShape);
            // Without an expected size only the final total is reported.
            EXPECT_EQ(downloadProgress.received,
                      expected.size ? expectedReceived(size) : QList<quint64>{quint64(size)});
            EXPECT_TRUE(downloadProgress.allOnMainThread);
        }
    }
}

TEST_P(SFTPThroughARelayTest, AFileThatShrinksOrGrowsDuringADownloadComesWithoutGaps)
{
    const QByteArray original = randomBytes(3 * 1024 * 1024, 31);
    const QByteArray appended = randomBytes(1024 * 1024, 32);
    struct Case
    {
        const char *name;
        std::function<void()> change;
        // The download is a prefix of this, at least `atLeast` long: the
        // pieces read before a shrink are still the file's own bytes.
        QByteArray prefixOf;
        qsizetype atLeast;
    };
    const QString file = path(u"changing"_s);
    // At the first report the file is cut to 100,000 bytes, or 1 MiB is appended to it.
    const Case cases[] = {
        {"shrinks", [&] { QFile(file).resize(100000); }, original, 100000},
        {"grows", [&] { QFile f(file); f.open(QIODevice::Append); f.write(appended); }, original + appended,
         original.size()},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeLocalFile(file, original));
        bool changed = false;
        const QString copy = path(u"copy"_s);
        const auto downloaded = awaitFuture(connection->downloadFile(
            remote(u"changing"_s), QUrl::fromLocalFile(copy), quint64(original.size()), [&](double, quint64) {
                // Changed once, at the first report, while requests for later offsets may already
                // be in flight.
                if (!std::exchange(changed, true))
                    row.change();
            }));
        ASSERT_TRUE(downloaded.succeeded()) << downloaded.errorText().toStdString();
        const QByteArray got = fileContents(copy);
        EXPECT_GE(got.size(), row.atLeast);
        // A prefix of what the file held at some point: no hole where a short reply was taken as
        // the end or a piece skipped.
        EXPECT_TRUE(row.prefixOf.startsWith(got)) << "every byte at its own offset, none missing";
    }
}

TEST_P(SFTPThroughARelayTest, CancellingWithRequestsInFlightLeavesNoFileAndTheConnectionServes)
{
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), randomBytes(8 * 1024 * 1024, 41)));
    QTemporaryDir local;
    QFuture<void> download;
    download = connection->downloadFile(remote(u"big"_s), QUrl::fromLocalFile(local.filePath(u"big"_s)),
                                        8 * 1024 * 1024, [&download](double, quint64) { download.cancel(); });
    EXPECT_TRUE(awaitFuture(download).cancelled);
    // The partial download is removed behind the cancel, so the folder empties within the wait.
    EXPECT_TRUE(waitFor([&] { return QDir(local.path()).isEmpty(); }));
    const auto listed = awaitFuture(connection->listDirectory(remoteFolder()));
    ASSERT_TRUE(listed.succeeded()) << listed.errorText().toStdString();
    EXPECT_EQ(namesOf(*listed.value), QStringList{u"big"_s});

    QFuture<void> upload;
    // 8 MiB written to a new name and cancelled at its first report.
    upload = connection->writeFile(randomBytes(8 * 1024 * 1024, 42), remote(u"up"_s), createNew,
                                   [&upload](double) { upload.cancel(); });
    EXPECT_TRUE(awaitFuture(upload).cancelled);
    // The cancel ends the upload at once; its temporary goes behind it.
    EXPECT_TRUE(waitFor([&] { return hiddenLeftovers(folder.path()).isEmpty(); }));
    const auto afterUpload = awaitFuture(connection->listDirectory(remoteFolder()));
    ASSERT_TRUE(afterUpload.succeeded()) << afterUpload.errorText().toStdString();
    EXPECT_EQ(namesOf(*afterUpload.value), QStringList{u"big"_s}) << "the cancelled upload left nothing";
}

TEST_P(SFTPThroughARelayTest, SshdKilledMidTransferFailsItWithoutAPartialFileAndTheNextRequestReconnects)
{
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), randomBytes(8 * 1024 * 1024, 51)));
    QTemporaryDir local;
    bool killed = false;
    const auto interrupted = awaitFuture(connection->downloadFile(
        remote(u"big"_s), QUrl::fromLocalFile(local.filePath(u"big"_s)), 8 * 1024 * 1024, [&](double, quint64) {
            if (!std::exchange(killed, true))
                SshdSessions::killAll(server().port());
        }));
    const auto lost = interrupted.errorAs<SSHConnectionError>();
    ASSERT_TRUE(lost.has_value()) << interrupted.errorText().toStdString();
    EXPECT_TRUE(lost->isConnectionLost());
    // Nothing is left at the target, checked at once without waiting.
    EXPECT_TRUE(QDir(local.path()).isEmpty());
    const auto listed = awaitFuture(connection->listDirectory(remoteFolder()));
    EXPECT_TRUE(listed.succeeded()) << listed.errorText().toStdString();
}

TEST_P(SFTPThroughARelayTest, AListingAskedForDuringALargeDownloadCompletesFirst)
{
    // 16 MiB, so the download runs long after the listing is asked for.
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), randomBytes(16 * 1024 * 1024, 61)));
    QTemporaryDir local;
    const auto download = connection->downloadFile(remote(u"big"_s), QUrl::fromLocalFile(local.filePath(u"big"_s)));
    auto listing = connection->listDirectory(remoteFolder());
    // Looked at on the worker, the moment the listing is done.
    std::atomic<bool> downloadDoneFirst = true;
    // Launch::Sync runs the continuation where the listing finished, at the moment it finished.
    listing.then(QtFuture::Launch::Sync, [&](const QFuture<SFTPListing> &) { downloadDoneFirst = download.isFinished(); });
    ASSERT_TRUE(awaitFuture(download).succeeded());
    ASSERT_TRUE(awaitFuture(listing).succeeded());
    // The download was still running when the listing completed.
    EXPECT_FALSE(downloadDoneFirst);
}

namespace {

// An SFTP server that answers reads wrongly, run by sshd for every session
// (ForceCommand also covers the "sftp" subsystem). It serves one 200,000-byte
// file; how it answers a read is read from a file as it starts, and each
// start is logged. Perl, which starts at once where Python takes a second on
// a busy machine.
constexpr char hostileSftpServer[] = R"(
use strict; use warnings;
open(my $m, '<', $ARGV[0]) or die; my $mode = <$m>; close $m;
open(my $l, '>>', $ARGV[1]) or die; print $l "start\n"; close $l;
my $content = substr(join('', map { chr } 0 .. 250) x 800, 0, 200000);
binmode STDIN; binmode STDOUT;
sub take {
    my ($n) = @_; my $data = '';
    while (length($data) < $n) {
        my $got = sysread(STDIN, my $more, $n - length($data));
        exit 0 unless $got;
        $data .= $more;
    }
    return $data;
}
sub reply { my ($kind, $body) = @_; syswrite(STDOUT, pack('NC', length($body) + 1, $kind) . $body); }
sub string { return pack('N/a*', $_[0]); }
while (1) {
    my $packet = take(unpack('N', take(4)));
    my ($kind, $body) = (ord(substr($packet, 0, 1)), substr($packet, 1));
    if ($kind == 1) { reply(2, pack('N', 3)); next; }
    my $id = unpack('N', $body);
    if ($kind == 3) { reply(102, pack('N', $id) . string('h')); }
    elsif ($kind == 5) {
        my $handle = unpack('N', substr($body, 4, 4));
        my ($high, $low, $length) = unpack('NNN', substr($body, 8 + $handle, 12));
        my $offset = $high * 4294967296 + $low;
        my $piece = $offset < length($content) ? substr($content, $offset, $length) : '';
        if ($piece eq '') { reply(101, pack('NN', $id, 1) . string('EOF') . string('')); }
        elsif ($mode eq 'short') { reply(103, pack('N', $id) . string(substr($piece, 0, int((length($piece) + 1) / 2)))); }
        elsif ($mode eq 'foreign-id') { reply(103, pack('N', $id + 1000) . string($piece)); }
        elsif ($mode eq 'too-long') { reply(103, pack('N', $id) . string($piece . ('x' x ($length - length($piece) + 1)))); }
        else { reply(103, pack('NN', $id, length($piece) + 10) . $piece); }
    }
    else { reply(101, pack('NN', $id, 0) . string('') . string('')); }
}
)";

// The bytes the Perl server serves: 0 to 250 repeated, so byte i is i % 251; 251 × 800 = 200,800
// covers the 200,000 taken.
QByteArray hostileContent()
{
    QByteArray content(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i % 251);
    return content;
}

} // namespace

TEST_F(SFTPConnectionTest, RepliesThatDoNotFitTheirRequestFailTheTransferAndDropTheSession)
{
    const QString script = path(u"hostile.pl"_s);
    const QString modeFile = path(u"mode"_s);
    const QString startLog = path(u"starts"_s);
    // The script is written into the served folder and run with the mode file and the start log as
    // arguments.
    ASSERT_TRUE(writeLocalFile(script, hostileSftpServer));
    // ForceCommand replaces every session's command, the sftp subsystem included, with the script.
    SshdFixture hostile({u"ForceCommand /usr/bin/perl %1 %2 %3"_s.arg(script, modeFile, startLog)});
    ASSERT_TRUE(hostile.start()) << hostile.errorString().toStdString();
    auto connectionToHostile = makeConnection(accountKeyHost(9, u"Hostile"_s, hostile));

    // A short piece before the end is asked for again, never taken as the end.
    ASSERT_TRUE(writeLocalFile(modeFile, "short"));
    // In "short" mode each reply holds half the piece asked for; the read must ask again for the
    // rest.
    const auto read = awaitFuture(connectionToHostile->readFile("/served", anySize));
    ASSERT_TRUE(read.succeeded()) << read.errorText().toStdString();
    // The whole 200,000 bytes arrive despite the short replies.
    EXPECT_TRUE(*read.value == hostileContent());
    // The server reads its mode as it starts.
    ASSERT_TRUE(awaitFuture(connectionToHostile->disconnect()).succeeded());

    QTemporaryDir local;
    // Three replies that do not fit: one for another request id, one longer than asked for, and
    // one whose inner length is 10 more than the data it carries.
    for (const char *mode : {"foreign-id", "too-long", "malformed"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(writeLocalFile(modeFile, mode));
        // Each session runs the server twice, once for each channel; after
        // the first row, a new session shows that the last one was dropped.
        const qsizetype startsBefore = fileContents(startLog).count("start");
        const auto failed =
            awaitFuture(connectionToHostile->downloadFile("/served", QUrl::fromLocalFile(local.filePath(u"copy"_s))));
        const auto lost = failed.errorAs<SSHConnectionError>();
        ASSERT_TRUE(lost.has_value()) << failed.errorText().toStdString();
        EXPECT_TRUE(lost->isConnectionLost());
        EXPECT_TRUE(QDir(local.path()).isEmpty()) << "nothing kept from a reply that did not fit";
        // Two more starts, one per channel, show that the failed session was dropped and a new one
        // opened.
        EXPECT_EQ(fileContents(startLog).count("start"), startsBefore + 2) << "the failed session was dropped";
    }
}
