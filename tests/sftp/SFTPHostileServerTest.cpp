// The file browser against an SFTP server that does not play fair: folders
// that never end or hold a million names, a listing, reads and removals it
// never answers (see HostileSFTPPeer). The server's own reply time-out is 30 s;
// every wait here is well below it, so an end that came only from that
// time-out fails.
#include "sftp/SFTPBrowserModel.h"
#include "sftp/SFTPBrowserScreenModel.h"
#include "sftp/SFTPFileListModel.h"
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPLeftoverRemoval.h"
#include "secrets/KeychainSecrets.h"
#include "ssh/SFTPTemporaryName.h"
#include "support/SshdHosts.h"
#include "support/FutureOutcome.h"
#include "support/HostileSFTPPeer.h"
#include "support/LeftoversFile.h"
#include "support/SshdSessions.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Below the 30 s after which a request that got no answer fails by itself.
// A silent server is left after ten of the link's round trips, and on a
// loaded machine the round trip measured at the start can take a second.
constexpr int promptlyMs = 20000;
// A listing that is read to its bound.
constexpr int listingLimitMs = 120000;

class SFTPHostileServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = new HostileSFTPPeer;
        started = peer->start();
    }

    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }

    void SetUp() override
    {
        if (!started)
            GTEST_SKIP() << "no sshd: " << peer->sshd.errorString().toStdString();
        // Counts in messages are written the way this locale writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        model = std::make_unique<SFTPBrowserModel>(peer->host, std::nullopt);
        QCoro::waitFor(model->connect("/"));
        ASSERT_TRUE(model->isConnected()) << model->errorMessage().toStdString();
    }

    void TearDown() override
    {
        if (model)
            QCoro::waitFor(model->disconnect());
        QLocale::setDefault(QLocale::system());
    }

    // Runs `start` and waits until the server holds a request it will not
    // answer.
    void untilTheServerHolds(const std::function<void()> &start)
    {
        const int held = peer->heldRequests();
        start();
        ASSERT_TRUE(waitFor([&] { return peer->heldRequests() > held; }));
    }
    void startStalledListing()
    {
        untilTheServerHolds([&] { model->load("/stalled"); });
        ASSERT_TRUE(model->isLoading());
    }

    std::optional<SFTPEntry> entry(const QString &name) const
    {
        for (const SFTPEntry &candidate : model->entries()) {
            if (candidate.name == name)
                return candidate;
        }
        return std::nullopt;
    }

    static bool waitFor(const std::function<bool()> &condition, int limitMs = promptlyMs)
    {
        return QTest::qWaitFor(condition, limitMs);
    }

    static inline HostileSFTPPeer *peer = nullptr;
    static inline bool started = false;
    std::unique_ptr<SFTPBrowserModel> model;
};

} // namespace

TEST_F(SFTPHostileServerTest, FolderThatNeverEndsStopsAtABoundAndShowsWhatCame)
{
    struct Case
    {
        QByteArray folder;
        int entries;
        QString message;
    };
    const Case cases[] = {
        {"/endless", 1000000,
         u"This folder holds more than 1,000,000 entries, more than the file browser lists. The first 1,000,000 "
         "entries the server sent are shown."_s},
        // Names of 4,096 bytes, the longest taken: as many as 64 MiB holds.
        {"/long-names", 16384,
         u"The names in this folder take more than 64 MiB, more than the file browser lists. The first 16,384 "
         "entries the server sent are shown."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        model->load(c.folder);
        ASSERT_TRUE(waitFor([&] { return !model->isLoading(); }, listingLimitMs));
        EXPECT_EQ(model->currentPath().toUtf8(), c.folder);
        EXPECT_EQ(model->entries().size(), c.entries);
        EXPECT_EQ(model->errorMessage().toStdString(), c.message.toStdString());
    }
    // The session is still good.
    QCoro::waitFor(model->load("/"));
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
    EXPECT_TRUE(entry(u"million"_s).has_value());
}

TEST_F(SFTPHostileServerTest, ANameLongerThanAnyFileSystemTakesEndsTheListingThere)
{
    struct Case
    {
        QByteArray folder;
        QStringList names;
        QString message;
    };
    const QString cut = u"A name in this folder is longer than 4 KiB, longer than any file system allows, so the file "
                        "browser stops listing there. The first entry the server sent is shown."_s;
    const Case cases[] = {
        {"/long-name/4096", {u"a-before"_s, QString(4096, u'n'), u"z-after"_s}, {}},
        {"/long-name/4097", {u"a-before"_s}, cut},
        // Megabytes of it never reach the model, let alone a row.
        {"/long-name/10000000", {u"a-before"_s}, cut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        QCoro::waitFor(model->load(c.folder));
        EXPECT_EQ(model->currentPath().toUtf8(), c.folder);
        QStringList names;
        for (const SFTPEntry &listed : model->entries())
            names.append(listed.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(model->errorMessage().toStdString(), c.message.toStdString());
    }
}

TEST_F(SFTPHostileServerTest, AFolderPathLongerThanAListingTakesIsNotOpened)
{
    // The longest path taken is listed and shown.
    QCoro::waitFor(model->load("/long-path/16384"));
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
    const QByteArray longest = model->currentPathBytes();
    EXPECT_EQ(longest.size(), 16384);
    EXPECT_EQ(model->entries().size(), 1);

    // Longer, as the server resolves a folder or as it is asked for (a
    // terminal reports the folder it is in): refused, and the folder shown
    // stays.
    const QByteArray longer[] = {"/long-path/16385", "/long-path/2000000", '/' + QByteArray(16384, 'a')};
    for (const QByteArray &path : longer) {
        SCOPED_TRACE(path.left(20).toStdString());
        QCoro::waitFor(model->load(path));
        EXPECT_EQ(model->errorMessage().toStdString(),
                  "This folder's path is longer than 16 KiB, more than the file browser lists.");
        EXPECT_EQ(model->currentPathBytes(), longest);
        EXPECT_EQ(model->entries().size(), 1);
    }
}

// Names no file can have, a NUL in one cutting libssh's copy of it, first
// in a reply and later in one: the browser stays in the folder it opened
// (no name moves the path bar, or the target of an upload or a new folder),
// shows every name as the server sent it, and refuses every action on one
// saying why, so that no request names another path. A plain name beside
// them is acted on as usual.
TEST_F(SFTPHostileServerTest, NamesNoFileCanHaveMoveNothingAndNameNoOtherPath)
{
    SFTPBrowserScreenModel screen;
    screen.setHost(QVariant::fromValue(peer->host));
    screen.setProperty("initialPath", u"/evil"_s);
    screen.start();
    ASSERT_TRUE(waitFor([&] { return screen.model() && screen.model()->isConnected() && !screen.model()->isLoading(); }));
    SFTPBrowserModel &browser = *screen.model();
    EXPECT_EQ(browser.currentPathBytes(), QByteArray("/evil"));
    EXPECT_EQ(browser.property("breadcrumbs").toList().size(), 2);

    const QByteArray sent[] = {"../../../../srv/drop/ESCAPED", QByteArray("nul\0byte", 8), "plain", "sub/dir/file",
                               QByteArray("tail\0cut", 8)};
    ASSERT_EQ(screen.files()->rowCount(), int(std::size(sent)));
    for (int row = 0; row < int(std::size(sent)); ++row) {
        const SFTPEntry listed = *screen.files()->entry(row);
        SCOPED_TRACE(sent[row].toPercentEncoding().toStdString());
        EXPECT_EQ(listed.name, QString::fromUtf8(sent[row]));
        if (sent[row] == "plain") {
            EXPECT_TRUE(screen.queueDownload(row));
            EXPECT_EQ(browser.transferQueue()->items().constLast().remotePath, QByteArray("/evil/plain"));
            continue;
        }
        const qsizetype queued = browser.transferQueue()->items().size();
        for (const auto &act : std::initializer_list<std::function<void()>>{
                 [&] { EXPECT_FALSE(screen.queueDownload(row)); }, [&] { screen.editText(row); },
                 [&] { screen.beginRename(row); }, [&] { screen.beginDelete(row); }, [&] { screen.open(row); }}) {
            browser.setErrorMessage({});
            act();
            EXPECT_TRUE(browser.errorMessage().startsWith(u"No file can have the name"_s))
                << browser.errorMessage().toStdString();
        }
        EXPECT_EQ(browser.transferQueue()->items().size(), queued);
        EXPECT_FALSE(screen.hasRenameTarget());
        EXPECT_FALSE(screen.hasDeleteTarget());
        EXPECT_EQ(browser.currentPathBytes(), QByteArray("/evil"));
    }
    EXPECT_TRUE(browser.errorMessage().contains(u"tail^@cut"_s)) << browser.errorMessage().toStdString();
}

TEST_F(SFTPHostileServerTest, MillionNamesAreListedWholeInOrder)
{
    model->load("/million");
    ASSERT_TRUE(waitFor([&] { return !model->isLoading(); }, listingLimitMs));
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
    ASSERT_EQ(model->entries().size(), 1000000);
    EXPECT_EQ(model->entries()[0].name, u"file-0000000"_s);
    EXPECT_EQ(model->entries()[499999].pathBytes, QByteArray("/million/file-0499999"));
    EXPECT_EQ(model->entries()[999999].name, u"file-0999999"_s);
}

TEST_F(SFTPHostileServerTest, UnansweredListingIsLeftPromptly)
{
    // Cancelled: the folder shown stays, without a message.
    const qsizetype rootEntries = model->entries().size();
    startStalledListing();
    model->cancelLoading();
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->currentPath(), u"/"_s);
    EXPECT_EQ(model->entries().size(), rootEntries);
    EXPECT_TRUE(model->errorMessage().isEmpty());

    // Another folder opened meanwhile: that listing comes without waiting
    // for the unanswered one.
    // The root is small enough to come promptly under the sanitizers too.
    startStalledListing();
    model->load("/");
    ASSERT_TRUE(waitFor([&] { return !model->isLoading(); }));
    EXPECT_EQ(model->currentPath(), u"/"_s);
    EXPECT_EQ(model->entries().size(), rootEntries);
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
}

TEST_F(SFTPHostileServerTest, UnansweredDownloadIsCancelledPromptly)
{
    const auto file = entry(u"stalled-file"_s);
    ASSERT_TRUE(file.has_value());
    untilTheServerHolds([&] { ASSERT_TRUE(model->enqueueDownload(*file)); });
    model->cancelActiveTransfer();
    const QUuid id = model->transferQueue()->items().constFirst().id;
    ASSERT_TRUE(waitFor([&] { return model->transferQueue()->item(id)->state.isFinished(); }));
    EXPECT_EQ(model->transferQueue()->item(id)->state.kind(), TransferState::Kind::Cancelled);
    // The next request connects again.
    QCoro::waitFor(model->load("/"));
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
}

TEST_F(SFTPHostileServerTest, ClosingWhileNothingIsAnsweredEndsPromptly)
{
    const auto file = entry(u"stalled-file"_s);
    ASSERT_TRUE(file.has_value());
    // The listing holds the connection; the download waits behind it.
    startStalledListing();
    ASSERT_TRUE(model->enqueueDownload(*file));
    bool disconnected = false;
    [](SFTPBrowserModel *browser, bool &done) -> QCoro::Task<> {
        co_await browser->disconnect();
        done = true;
    }(model.get(), disconnected);
    ASSERT_TRUE(waitFor([&] { return disconnected; }));
    EXPECT_FALSE(model->isConnected());
    EXPECT_EQ(model->transferQueue()->rowCount(), 0);
    model.reset();
}

// What earlier sessions left goes once the first listing has come, with many
// removals in flight at once: the server gets a full window of them before
// it has answered one.
TEST_F(SFTPHostileServerTest, LeftoversGoAfterTheListingManyAtOnce)
{
    QTemporaryDir data;
    const QString store = data.filePath(u"sftp-leftovers.json"_s);
    const SFTPLeftovers::Server server{peer->host.username, peer->host.hostname, peer->host.port};
    QList<QByteArray> leftovers;
    for (int i = 0; i < 2 * SFTPLeftoverRemoval::requestsInFlight; ++i)
        leftovers.append(SFTPTemporaryName::beside("/file-" + QByteArray::number(i), SFTPTemporaryName::newContents));
    ASSERT_TRUE(LeftoversFile::write(store, server, leftovers));

    SFTPConnection connection(peer->host, std::nullopt, peer->questions.handler(),
                              std::make_shared<SFTPLeftovers>(store));
    const int held = peer->heldRequests();
    const auto listing = awaitFuture(connection.listDirectory("/"), promptlyMs);
    ASSERT_TRUE(listing.succeeded()) << listing.errorText().toStdString();
    EXPECT_EQ(peer->heldRequests(), held) << "nothing was removed before the listing";
    connection.removeLeftovers();
    EXPECT_TRUE(waitFor([&] { return peer->heldRequests() == held + SFTPLeftoverRemoval::requestsInFlight; }));
    // Given up on, they stay remembered for a later session.
    connection.cancelAll();
    EXPECT_TRUE(awaitFuture(connection.disconnect(), promptlyMs).succeeded());
    EXPECT_EQ(SFTPLeftovers(store).takeLeftOn(server), leftovers);
}

// A request that meets a server gone wrong fails saying what happened to the
// SFTP service, after naming the file or folder it was about: the server
// killed mid-download, its SFTP service ended, a read never answered, a read
// answered with more than it asked for, a service that answers its opening
// and then nothing. The two left
// unanswered run side by side, each cut off at the connect time-out.
TEST_F(SFTPHostileServerTest, AFailureSaysWhatHappenedToTheSFTPServiceAndNamesItsFile)
{
    HostileSFTPPeer killed;
    HostileSFTPPeer silent(BenchPeer::Account::Tests, HostileSFTPPeer::Service::SilentAfterInit);
    ASSERT_TRUE(killed.start()) << killed.sshd.errorString().toStdString();
    ASSERT_TRUE(silent.start()) << silent.sshd.errorString().toStdString();
    // Each peer keeps its host's secrets under the same id, in the secret
    // store made last: there the three hosts get ids of their own.
    uint number = 0;
    for (HostileSFTPPeer *each : {peer, &killed, &silent}) {
        each->host = accountKeyHost(++number, each->host.name, each->sshd);
        KeychainSecrets::saveHostKeyFingerprint(each->sshd.hostKeyFingerprint(), each->host.id);
    }
    const auto failureOf = [](SFTPBrowserModel &browser, const QUuid &id) {
        const auto item = browser.transferQueue()->item(id);
        return item && item->state.kind() == TransferState::Kind::Failed ? item->state.failureMessage() : QString();
    };
    const auto download = [](SFTPBrowserModel &browser, const QString &name) {
        for (const SFTPEntry &listed : browser.entries()) {
            if (listed.name == name && browser.enqueueDownload(listed))
                return browser.transferQueue()->items().constLast().id;
        }
        ADD_FAILURE() << "no " << name.toStdString() << " to download";
        return QUuid();
    };

    SFTPBrowserModel unanswered(silent.host, std::nullopt);
    unanswered.connect("/");
    SFTPBrowserModel cutOff(killed.host, std::nullopt);
    QCoro::waitFor(cutOff.connect("/"));
    ASSERT_FALSE(cutOff.entries().isEmpty()) << cutOff.errorMessage().toStdString();
    const int held = killed.heldRequests();
    const QUuid killedID = download(cutOff, u"stalled-file"_s);
    ASSERT_TRUE(waitFor([&] { return killed.heldRequests() > held; }));
    ASSERT_GT(SshdSessions::killAll(killed.sshd.port()), 0);
    const QUuid endedID = download(*model, u"ending-file"_s);
    const QUuid stalledID = download(*model, u"stalled-file"_s);
    SFTPBrowserModel oversized(peer->host, std::nullopt);
    QCoro::waitFor(oversized.connect("/"));
    const QUuid oversizedID = download(oversized, u"oversized-file"_s);

    const QString stoppedAnswering =
        u"The server's SFTP service stopped answering for 30 seconds, so the connection was closed."_s;
    const struct
    {
        const char *server;
        std::function<QString()> message;
        QString expected;
    } cases[] = {
        {"killed mid-download", [&] { return failureOf(cutOff, killedID); },
         u"Couldn't download \u201C\u2068stalled-file\u2069\u201D. The server closed the SFTP connection."_s},
        {"its SFTP service ended mid-download", [&] { return failureOf(*model, endedID); },
         u"Couldn't download \u201C\u2068ending-file\u2069\u201D. The server's SFTP service ended and closed its "
         "channel."_s},
        {"a read never answered", [&] { return failureOf(*model, stalledID); },
         u"Couldn't download \u201C\u2068stalled-file\u2069\u201D. "_s + stoppedAnswering},
        {"a read answered with more than it asked for", [&] { return failureOf(oversized, oversizedID); },
         u"Couldn't download \u201C\u2068oversized-file\u2069\u201D. The server's SFTP service sent 65,537 bytes in "
         "answer to a read of 65,536, which SFTP does not allow, so the connection was closed."_s},
        {"nothing answered after its opening", [&] { return unanswered.isLoading() ? QString() : unanswered.errorMessage(); },
         u"Couldn't open the folder \u201C\u2068/\u2069\u201D. "_s + stoppedAnswering},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        // Well beyond the time-out, which a loaded machine may stretch.
        ASSERT_TRUE(waitFor([&] { return !c.message().isEmpty(); }, 120000));
        EXPECT_EQ(c.message().toStdString(), c.expected.toStdString());
    }
    QCoro::waitFor(unanswered.disconnect());
    QCoro::waitFor(cutOff.disconnect());
    QCoro::waitFor(oversized.disconnect());
}
