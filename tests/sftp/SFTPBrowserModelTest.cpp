/*
 * Drives the SFTP browser model against real sshd instances: host-key trust on connect (also
 * through a jump host), folder listings, the one-at-a-time transfer queue, uploads with
 * name-conflict questions, downloads into a private folder, text editing with change detection,
 * and create, rename and delete operations. The main fixture builds a model for a per-test account
 * folder. makeModel attaches a QAbstractItemModelTester to the model's transfer queue and a queued
 * handler that answers host-key prompts with hostKeyAnswer, recording each one in asked. Tests run
 * the model's coroutines through QCoro::waitFor, or poll its state with waitFor, which spins the
 * event loop for up to waitLimitMs. Two further fixtures rerun scenarios against an sshd that
 * allows one channel per connection and a chrooted sshd whose "/" is a test folder.
 */
#include "sftp/SFTPBrowserModel.h"
#include "secrets/KeychainSecrets.h"
#include "sftp/SFTPDownloadsFolder.h"
#include "ssh/SSHConnectionError.h"
#include "support/AccountFolder.h"
#include "support/DelayRelay.h"
#include "support/OneChannelSshd.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/HostFixtures.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/TestFiles.h"
#include "support/SshdTestSuite.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for every polling wait. It is generous because transfers of several MiB go through a
// real server, sometimes behind a delay relay.
constexpr int waitLimitMs = 30000;

// Sets both access and modification time to `seconds` since the epoch through utime(2), returning
// true on success. The text-save and conflict tests use it to move a file's time without touching
// its bytes.
bool setModificationTime(const QString &path, qint64 seconds)
{
    const utimbuf times{seconds, seconds};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// Names in listing order, so a whole listing can be compared in one assertion.
QStringList namesOf(const SFTPListing &entries)
{
    QStringList names;
    for (const SFTPEntry &entry : entries)
        names.append(entry.name);
    return names;
}

// Hidden files in `folder` matching the name pattern of the model's upload temporaries. An empty
// result means no temporary was left behind.
QStringList hiddenLeftovers(const QString &folder)
{
    return QDir(folder).entryList({u".*ottavel-*"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

// Per-test fixture: a not-yet-connected model for a key-authenticated host on server(), browsing
// this test's account folder.
class SFTPBrowserModelTest : public SshdTestSuite
{
protected:
    void SetUp() override
    {
        SshdTestSuite::SetUp();
        // The base suite skips when its sshd did not start, so nothing below may touch the folder
        // or the server.
        if (IsSkipped())
            return;
        ASSERT_TRUE(folder.isValid());
        // The server's canonical form of the folder (no links on the way).
        root = QFileInfo(folder.path()).canonicalFilePath();
        // Subclasses override server(), so the same host setup targets another sshd.
        host = accountKeyHost(1, u"Files"_s, server());
        model = makeModel(host);
    }

    // The sshd that the model browses.
    virtual SshdFixture &server() const { return sshd(); }

    // The model is null only when SetUp skipped early. Otherwise its session is ended before the
    // fixture's servers and folders go away.
    void TearDown() override
    {
        if (model)
            QCoro::waitFor(model->disconnect());
    }

    // The tester is parented to the queue, so it lives exactly as long as the queue and fails the
    // test fatally on any inconsistent row signal. The prompt handler is a queued connection, so
    // each answer arrives on a later event-loop turn, never from inside the signal itself.
    std::unique_ptr<SFTPBrowserModel> makeModel(const Host &target, const std::optional<Host> &jump = {})
    {
        auto made = std::make_unique<SFTPBrowserModel>(target, jump);
        // Goes with the queue it checks.
        new QAbstractItemModelTester(made->transferQueue(), QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     made->transferQueue());
        // Answers host-key questions as a person at the screen would: later,
        // on the main thread.
        SFTPBrowserModel *raw = made.get();
        QObject::connect(
            raw, &SFTPBrowserModel::pendingHostKeyPromptChanged, raw,
            [this, raw] {
                // When answersHostKeys is off, the question stays pending and nothing is recorded,
                // leaving the test to act while it waits.
                if (const auto question = raw->pendingHostKeyPrompt(); question && answersHostKeys) {
                    asked.append(*question);
                    raw->resolveHostKeyPrompt(hostKeyAnswer);
                }
            },
            Qt::QueuedConnection);
        return made;
    }

    // Absolute server path of a name in the canonical folder. remote() gives the same path as
    // encoded bytes, the form the model's path arguments take.
    QString path(const QString &name) const { return root + u'/' + name; }
    QByteArray remote(const QString &name) const { return QFile::encodeName(path(name)); }

    // The initial path is the canonical folder itself, and the test stops unless the model is
    // connected and shows exactly that path. Failures print the model's error.
    void connectToFolder()
    {
        QCoro::waitFor(model->connect(QFile::encodeName(root)));
        ASSERT_TRUE(model->isConnected()) << model->errorMessage().toStdString();
        ASSERT_EQ(model->currentPath(), root) << model->errorMessage().toStdString();
    }

    // First entry of the current listing with exactly that name, or nullopt.
    std::optional<SFTPEntry> entry(const QString &name) const
    {
        for (const SFTPEntry &candidate : model->entries()) {
            if (candidate.name == name)
                return candidate;
        }
        return std::nullopt;
    }

    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, waitLimitMs); }

    // An item no longer in the queue reads as Failed, so a removed item can never pass a check for
    // another state.
    TransferState::Kind stateOf(const QUuid &id) const
    {
        const auto item = model->transferQueue()->item(id);
        return item ? item->state.kind() : TransferState::Kind::Failed;
    }

    // Newest item in the queue. This is meaningful only right after an enqueue succeeded, and it
    // asserts nothing if the queue is empty.
    QUuid lastItemID() const { return model->transferQueue()->items().constLast().id; }

    // False on timeout or if the item has left the queue.
    bool waitUntilFinished(const QUuid &id)
    {
        return waitFor([&] {
            const auto item = model->transferQueue()->item(id);
            return item && item->state.isFinished();
        });
    }

    // Answers the next name-conflict question with `decision` and returns
    // the question.
    std::optional<SFTPConflictPrompt> answerConflict(SFTPConflictDecision decision)
    {
        // Returns nullopt when no question appears within the wait limit. The model must report
        // busy for as long as the question is open.
        if (!waitFor([&] { return model->hasPendingConflict(); }))
            return std::nullopt;
        const auto prompt = model->pendingConflict();
        EXPECT_TRUE(model->isBusy());
        model->resolveConflict(decision);
        return prompt;
    }

    // Pinned host keys and settings are scoped to the test, so a key pinned here is unknown in the
    // next test, as the rejection test relies on.
    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    AccountFolder folder;
    QString root;
    Host host;
    // What the prompt handler answers. A test sets Reject before connecting to see the connect
    // refused.
    HostKeyTrustDecision hostKeyAnswer = HostKeyTrustDecision::Trust;
    // Off: questions stay open, as for a person away from the screen.
    bool answersHostKeys = true;
    // Every host-key question answered, in the order asked.
    QList<SSHHostKeyPromptRequest> asked;
    std::unique_ptr<SFTPBrowserModel> model;
};

} // namespace

// Connecting and listing.

TEST_F(SFTPBrowserModelTest, ConnectPinsATrustedKeyAndListsTheInitialOrHomeFolder)
{
    // Written before connecting, so the first listing already holds both. The expected order is A,
    // then b.txt.
    ASSERT_TRUE(writeLocalFile(path(u"b.txt"_s), "b"));
    ASSERT_TRUE(makeLocalFolder(path(u"A"_s)));
    connectToFolder();
    // Exactly one question, for the target host, and the fingerprint it showed is the one that got
    // pinned.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].context.role, SSHHostKeyPromptRole::TargetHost);
    EXPECT_EQ(pinnedFingerprint(host.id), asked[0].fingerprint);
    EXPECT_EQ(namesOf(model->entries()), QStringList({u"A"_s, u"b.txt"_s}));
    EXPECT_FALSE(model->isLoading());

    // No initial folder, or an empty one: the home folder. A pinned key is
    // not asked about again.
    for (const QByteArray &initial : {QByteArray(), QByteArray("")}) {
        // A null and an empty initial path both land in the account's home folder, and the key
        // pinned by the first connect means neither raises a question.
        auto again = makeModel(host);
        QCoro::waitFor(again->connect(initial));
        EXPECT_EQ(again->currentPath(), server().account().home());
        EXPECT_TRUE(again->errorMessage().isEmpty()) << again->errorMessage().toStdString();
        QCoro::waitFor(again->disconnect());
    }
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(SFTPBrowserModelTest, RejectedKeyFailsTheConnectWithItsText)
{
    // Rejecting the key fails the connect, leaves the path at its default "/" with no entries, and
    // pins nothing.
    hostKeyAnswer = HostKeyTrustDecision::Reject;
    QCoro::waitFor(model->connect(QFile::encodeName(root)));
    EXPECT_FALSE(model->isConnected());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->errorMessage(), SSHConnectionError(SSHConnectionError::Kind::HostKeyRejected).errorDescription());
    EXPECT_EQ(model->currentPath(), u"/"_s);
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_EQ(pinnedFingerprint(host.id), std::nullopt);
}

// A server that hangs up while its host key waits for an answer (sshd's
// LoginGraceTime) takes the question with it, and the browser says why.
TEST_F(SFTPBrowserModelTest, AQuestionWhoseConnectionEndedIsWithdrawnSayingWhy)
{
    answersHostKeys = false;
    // Not awaited yet: the connect must still be suspended on the open question when the server
    // hangs up.
    auto connecting = model->connect(QFile::encodeName(root));
    ASSERT_TRUE(waitFor([&] { return model->hasPendingHostKeyPrompt(); }));
    // At least one session must be killed, or the scenario never happened.
    ASSERT_GT(SshdSessions::killAll(server().port()), 0);
    EXPECT_TRUE(waitFor([&] { return !model->hasPendingHostKeyPrompt(); })) << "the question stayed open";
    QCoro::waitFor(std::move(connecting));
    EXPECT_FALSE(model->isConnected());
    EXPECT_EQ(model->errorMessage(),
              SSHConnectionError(SSHConnectionError::Kind::ClosedWhileAwaitingTrust).errorDescription());
    EXPECT_EQ(pinnedFingerprint(host.id), std::nullopt);
}

TEST_F(SFTPBrowserModelTest, JumpHostIsAskedAboutFirst)
{
    // The jump host is a second account on the same sshd. The model is rebuilt so that the jump
    // host is passed in, and two questions are expected: jump first, then target.
    const Host jump = accountKeyHost(2, u"Jump"_s, sshd());
    host.jumpHostID = jump.id;
    model = makeModel(host, jump);
    connectToFolder();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].context.role, SSHHostKeyPromptRole::JumpHost);
    EXPECT_EQ(asked[0].context.name, u"Jump"_s);
    EXPECT_EQ(asked[1].context.role, SSHHostKeyPromptRole::TargetHost);
}

// A jump host with one of its own is refused, not dialled directly.
TEST_F(SFTPBrowserModelTest, AJumpHostWithOneOfItsOwnIsRefused)
{
    // The jump host names a further one by testHostId(3). The refusal comes before any dialling,
    // so no key question is ever asked.
    Host jump = accountKeyHost(2, u"Jump"_s, sshd());
    jump.jumpHostID = testHostId(3);
    host.jumpHostID = jump.id;
    model = makeModel(host, jump);
    QCoro::waitFor(model->connect(QFile::encodeName(root)));
    EXPECT_FALSE(model->isConnected());
    EXPECT_EQ(model->errorMessage(), SSHConnectionError::jumpHostChained(host.name, u"Jump"_s).errorDescription());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(SFTPBrowserModelTest, FailedFirstListingStaysOnTheRootWithTheError)
{
    // The initial folder does not exist. The connection stays up, but the model stays at "/" with
    // no entries and an error.
    QCoro::waitFor(model->connect(remote(u"missing"_s)));
    EXPECT_TRUE(model->isConnected());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->currentPath(), u"/"_s);
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_FALSE(model->errorMessage().isEmpty());

    // A later failed listing keeps the folder and listing it had.
    QCoro::waitFor(model->load(QFile::encodeName(root)));
    // Loading the real folder succeeds. It is then reloaded with x in it, so the listing that the
    // failing load must keep is known.
    ASSERT_EQ(model->currentPath(), root);
    ASSERT_TRUE(writeLocalFile(path(u"x"_s), "x"));
    QCoro::waitFor(model->load(QFile::encodeName(root)));
    QCoro::waitFor(model->load(remote(u"missing"_s)));
    EXPECT_EQ(model->currentPath(), root);
    EXPECT_EQ(namesOf(model->entries()), QStringList{u"x"_s});
    EXPECT_FALSE(model->errorMessage().isEmpty());
}

TEST_F(SFTPBrowserModelTest, RelativeEmptyFolderKeepsItsPathAndAFullOneShowsTheServersPath)
{
    connectToFolder();
    ASSERT_TRUE(makeLocalFolder(path(u"empty"_s)));
    ASSERT_TRUE(makeLocalFolder(path(u"full"_s)));
    ASSERT_TRUE(writeLocalFile(path(u"full/f"_s), "f"));
    // Relative to the account's home folder, reaching this test's folder.
    const QByteArray up = QFile::encodeName(QDir(server().account().home()).relativeFilePath(root));
    // The relative path reaches this test's folder from home. The empty folder keeps the typed
    // relative form, while the non-empty one, asked for with a trailing "/.", comes back as the
    // server's canonical absolute path.
    QCoro::waitFor(model->load(up + "/empty"));
    EXPECT_EQ(model->currentPath(), QString::fromUtf8(up + "/empty"));
    QCoro::waitFor(model->load(up + "/full/."));
    EXPECT_EQ(model->currentPath(), path(u"full"_s));
}

TEST_F(SFTPBrowserModelTest, ListingWithoutAConnectionChangesNothingAndDisconnectIsRepeatable)
{
    // Without a connection, load leaves the default path and is not left loading.
    QCoro::waitFor(model->load(QFile::encodeName(root)));
    EXPECT_EQ(model->currentPath(), u"/"_s);
    EXPECT_FALSE(model->isLoading());
    connectToFolder();
    // A second disconnect must be harmless.
    QCoro::waitFor(model->disconnect());
    QCoro::waitFor(model->disconnect());
    EXPECT_FALSE(model->isConnected());
    // After a disconnect, load keeps the last shown path, and an upload is refused with the
    // message below.
    QCoro::waitFor(model->load("/"));
    EXPECT_EQ(model->currentPath(), root);
    EXPECT_FALSE(model->enqueueUpload("x", u"x"_s));
    EXPECT_EQ(model->errorMessage(), u"Connect before queueing uploads."_s);
}

// The transfer queue.

TEST_F(SFTPBrowserModelTest, QueuedTransfersRunOneAtATimeInOrder)
{
    connectToFolder();
    // 300 KiB on the server to download after the two 200 KiB uploads.
    ASSERT_TRUE(writeLocalFile(path(u"remote.bin"_s), randomBytes(300 * 1024, 1)));
    QCoro::waitFor(model->load(QFile::encodeName(root)));
    int inFlightAtOnce = 0;
    QList<QString> completedOrder;
    // dataChanged fires on each state or progress change. The handler records the most items in
    // flight at any one change and the order in which items first show as Completed.
    QObject::connect(model->transferQueue(), &QAbstractItemModel::dataChanged, [&] {
        int inFlight = 0;
        for (const TransferItem &item : model->transferQueue()->items()) {
            inFlight += item.state.isInFlight() ? 1 : 0;
            if (item.state.kind() == TransferState::Kind::Completed && !completedOrder.contains(item.filename))
                completedOrder.append(item.filename);
        }
        inFlightAtOnce = std::max(inFlightAtOnce, inFlight);
    });
    ASSERT_TRUE(model->enqueueUpload(randomBytes(200 * 1024, 2), u"first"_s));
    ASSERT_TRUE(model->enqueueUpload(randomBytes(200 * 1024, 3), u"second"_s));
    ASSERT_TRUE(model->enqueueDownload(*entry(u"remote.bin"_s)));
    EXPECT_FALSE(model->isBusy()) << "transfers do not make the model busy";
    // Three items enqueued: upload first, upload second, then the download. Completion order must
    // match enqueue order, with never more than one in flight.
    ASSERT_TRUE(waitFor([&] { return model->transferQueue()->finishedTransferCount() == 3; }));
    EXPECT_EQ(completedOrder, QStringList({u"first"_s, u"second"_s, u"remote.bin"_s}));
    EXPECT_EQ(inFlightAtOnce, 1);
    // The queue processor stops once nothing is left to run.
    ASSERT_TRUE(waitFor([&] { return !model->isQueueProcessorRunning(); }));
}

TEST_F(SFTPBrowserModelTest, CancelRemoveAndClearKeepTheQueueConsistent)
{
    connectToFolder();
    // 4 MiB, so this upload is still running while the later steps act on the queue.
    ASSERT_TRUE(model->enqueueUpload(randomBytes(4 * 1024 * 1024, 4), u"big"_s));
    const QUuid big = lastItemID();
    ASSERT_TRUE(model->enqueueUpload("queued", u"queued"_s));
    const QUuid queued = lastItemID();
    ASSERT_TRUE(model->enqueueUpload("later", u"later"_s));
    const QUuid later = lastItemID();
    // Only once the big upload runs are queued and later known to be waiting behind it.
    ASSERT_TRUE(waitFor([&] { return stateOf(big) == TransferState::Kind::Running; }));

    model->cancelTransfer(queued);
    // Cancelling a waiting item ends it at once as Cancelled, with no server round trip.
    EXPECT_EQ(stateOf(queued), TransferState::Kind::Cancelled);
    // Finished items go; the running one and the queued one stay in order.
    model->clearFinishedTransfers();
    ASSERT_EQ(model->transferQueue()->items().size(), 2);
    EXPECT_EQ(model->transferQueue()->items()[0].id, big);
    EXPECT_EQ(model->transferQueue()->items()[1].id, later);

    // Removing the active item cancels it; its row stays until it ends.
    model->removeTransfer(big);
    // Removing the running item only moves it to Cancelling. It reaches Cancelled asynchronously,
    // after which the queue runs later to completion.
    EXPECT_EQ(stateOf(big), TransferState::Kind::Cancelling);
    ASSERT_TRUE(waitUntilFinished(big));
    EXPECT_EQ(stateOf(big), TransferState::Kind::Cancelled);
    ASSERT_TRUE(waitUntilFinished(later));
    EXPECT_EQ(stateOf(later), TransferState::Kind::Completed);
    // Neither the item cancelled while waiting nor the one cancelled while running leaves a file
    // on the server.
    EXPECT_FALSE(QFileInfo::exists(path(u"queued"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"big"_s)));
    EXPECT_EQ(fileContents(path(u"later"_s)), "later");
    EXPECT_TRUE(model->errorMessage().isEmpty());
}

// Uploads.

TEST_F(SFTPBrowserModelTest, NewNameIsWrittenExclusivelyAndTheShownFolderReloaded)
{
    connectToFolder();
    // localPath keeps the name exactly as given, while filename and remotePath use it trimmed with
    // the slash replaced: " a/b.txt " becomes a_b.txt.
    ASSERT_TRUE(model->enqueueUpload("hello", u" a/b.txt "_s));
    const TransferItem queued = model->transferQueue()->items().constLast();
    EXPECT_EQ(queued.filename, u"a_b.txt"_s);
    EXPECT_EQ(queued.localPath, u" a/b.txt "_s);
    EXPECT_EQ(queued.remotePath, remote(u"a_b.txt"_s));
    ASSERT_TRUE(waitUntilFinished(queued.id));
    EXPECT_EQ(stateOf(queued.id), TransferState::Kind::Completed);
    EXPECT_EQ(fileContents(path(u"a_b.txt"_s)), "hello");
    EXPECT_TRUE(waitFor([&] { return entry(u"a_b.txt"_s).has_value(); })) << "the shown folder was reloaded";

    // Into a folder no longer shown: no reload of the one on screen.
    ASSERT_TRUE(makeLocalFolder(path(u"other"_s)));
    // Enqueued while root is shown. The view then moves to other before this upload finishes, so
    // its completion must not reload other.
    ASSERT_TRUE(model->enqueueUpload("x", u"away.txt"_s));
    const QUuid away = lastItemID();
    QCoro::waitFor(model->load(remote(u"other"_s)));
    ASSERT_TRUE(waitUntilFinished(away));
    // The file is added after the upload ended, so it shows in other only if something reloads
    // that folder. The short wait gives such a reload time to happen.
    ASSERT_TRUE(writeLocalFile(path(u"other/unseen"_s), "u"));
    QTest::qWait(50);
    EXPECT_FALSE(entry(u"unseen"_s).has_value());
}

TEST_F(SFTPBrowserModelTest, ExistingNameAsksAndEachAnswerDoesWhatItSays)
{
    connectToFolder();
    const QString report = path(u"report.txt"_s);
    // Mode 0640 and a fixed time let the replace be checked for keeping permissions, and give the
    // question a remote modification time to show.
    ASSERT_TRUE(writeLocalFile(report, "original"));
    ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0640), 0);
    ASSERT_TRUE(setModificationTime(report, 1'700'000'000));

    ASSERT_TRUE(model->enqueueUpload("replaced", u"report.txt"_s));
    // The first question for an existing file is an Upload conflict on its remote path, offering
    // "report 2.txt" as the Keep Both name.
    auto prompt = answerConflict(SFTPConflictDecision::Replace);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->kind, SFTPConflictKind::Upload);
    EXPECT_EQ(prompt->existingPath, remote(u"report.txt"_s));
    EXPECT_EQ(prompt->keepBothName, u"report 2.txt"_s);
    EXPECT_TRUE(prompt->message().contains(u"\n\nRemote modified: "_s));
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(fileContents(report), "replaced");
    struct stat status {};
    ::stat(QFile::encodeName(report).constData(), &status);
    // The replacement keeps the 0640 mode of the file it replaced, not a default mode.
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // Each Keep Both takes the next free number, "report 2.txt" and then "report 3.txt" once 2
    // exists. remotePath moves to that name while filename stays report.txt.
    for (const QString &expected : {u"report 2.txt"_s, u"report 3.txt"_s}) {
        ASSERT_TRUE(model->enqueueUpload(expected.toUtf8(), u"report.txt"_s));
        prompt = answerConflict(SFTPConflictDecision::KeepBoth);
        ASSERT_TRUE(prompt.has_value());
        EXPECT_EQ(prompt->keepBothName, expected);
        const QUuid id = lastItemID();
        ASSERT_TRUE(waitUntilFinished(id));
        EXPECT_EQ(model->transferQueue()->item(id)->remotePath, remote(expected));
        EXPECT_EQ(model->transferQueue()->item(id)->filename, u"report.txt"_s);
        EXPECT_EQ(fileContents(path(expected)), expected.toUtf8());
    }

    ASSERT_TRUE(model->enqueueUpload("never", u"report.txt"_s));
    // Answering Cancel ends the item Cancelled and leaves the server file's content as the replace
    // left it.
    ASSERT_TRUE(answerConflict(SFTPConflictDecision::Cancel).has_value());
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Cancelled);
    EXPECT_EQ(fileContents(report), "replaced");

    // Cancelling the transfer while the question waits answers it cancel.
    ASSERT_TRUE(model->enqueueUpload("never", u"report.txt"_s));
    ASSERT_TRUE(waitFor([&] { return model->hasPendingConflict(); }));
    // Cancelling the active transfer while the question is open ends the item Cancelled and
    // withdraws the question.
    model->cancelActiveTransfer();
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Cancelled);
    EXPECT_FALSE(model->hasPendingConflict());

    ASSERT_TRUE(makeLocalFolder(path(u"folder"_s)));
    // A folder of the same name cannot be replaced. Replace ends the item Cancelled with a message
    // pointing to Keep Both, the folder stays a folder, and no temporary remains.
    ASSERT_TRUE(model->enqueueUpload("x", u"folder"_s));
    prompt = answerConflict(SFTPConflictDecision::Replace);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_TRUE(prompt->existingIsDirectory);
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Cancelled);
    EXPECT_EQ(model->errorMessage(),
              u"A folder named \u201C\u2068folder\u2069\u201D already exists. Choose Keep Both to upload a renamed copy."_s);
    EXPECT_TRUE(QFileInfo(path(u"folder"_s)).isDir());
    EXPECT_TRUE(hiddenLeftovers(root).isEmpty());
}

// A folder that refuses new files takes no temporary: a replace there
// overwrites the file in place only once the person agreed, uploads and
// text saves alike, and a cancel leaves the file as it was.
TEST_F(SFTPBrowserModelTest, AReplaceThatOnlyAnOverwriteInPlaceCanDoIsAskedFirst)
{
    const QString theirs = path(u"theirs.txt"_s);
    ASSERT_TRUE(writeLocalFile(theirs, "old text"));
    // The folder is root's; the file in it is the account's own.
    ASSERT_EQ(::chown(QFile::encodeName(root).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    connectToFolder();
    // The exact wording expected of the second, in-place question.
    const QString question = u"This folder doesn't allow a safe replace. Overwrite \u201C\u2068theirs.txt\u2069\u201D in place? If "
                             u"the transfer stops, the file will be incomplete."_s;
    // Answers the next question, which must be the in-place kind, and checks its wording. It
    // yields empty text when no question came, so the comparison fails.
    const auto overwriteInPlace = [&](SFTPConflictDecision decision) {
        const auto prompt = answerConflict(decision);
        EXPECT_TRUE(prompt && prompt->kind == SFTPConflictKind::InPlaceOverwrite);
        EXPECT_EQ(prompt ? prompt->message() : QString(), question);
    };

    // Each round answers the ordinary question with Replace, then the in-place one with
    // `decision`. Cancel keeps "old text", while Replace overwrites it with "uploaded".
    for (const auto &[decision, outcome, contents] :
         {std::tuple{SFTPConflictDecision::Cancel, TransferState::Kind::Cancelled, "old text"},
          std::tuple{SFTPConflictDecision::Replace, TransferState::Kind::Completed, "uploaded"}}) {
        ASSERT_TRUE(model->enqueueUpload("uploaded", u"theirs.txt"_s));
        ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
        overwriteInPlace(decision);
        ASSERT_TRUE(waitUntilFinished(lastItemID()));
        EXPECT_EQ(stateOf(lastItemID()), outcome);
        EXPECT_EQ(fileContents(theirs), contents);
    }
    // Cancelling the transfer while the question waits answers it cancel.
    ASSERT_TRUE(model->enqueueUpload("never", u"theirs.txt"_s));
    // The item ends Cancelled, and the file still holds "uploaded" from the Replace round.
    ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
    ASSERT_TRUE(waitFor([&] { return model->hasPendingConflict(); }));
    model->cancelActiveTransfer();
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Cancelled);
    EXPECT_EQ(fileContents(theirs), "uploaded");

    const SFTPEntry listed = *entry(u"theirs.txt"_s);
    for (const auto &[decision, saved, contents] : {std::tuple{SFTPConflictDecision::Cancel, false, "uploaded"},
                                                    std::tuple{SFTPConflictDecision::Replace, true, "edited"}}) {
        // The opened version matches what the server holds, so the only question is the in-place
        // one. Cancel makes the save return false with no error, while Replace writes "edited".
        auto saving = model->saveTextEdits(u"edited"_s, listed.pathBytes,
                                           SFTPOpenedVersion::of(fileContents(theirs), listed.modificationDate));
        overwriteInPlace(decision);
        EXPECT_EQ(QCoro::waitFor(saving), saved);
        EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
        EXPECT_EQ(fileContents(theirs), contents);
    }
    // Neither uploads nor saves left a temporary, since none could be created in this folder.
    EXPECT_TRUE(hiddenLeftovers(root).isEmpty());
}

// An overwrite in place changes the file as it goes: cut off partway, the
// listing is taken again, so that the row shows what the server holds now,
// not the old size, and the failure says what happened to which file.
TEST_F(SFTPBrowserModelTest, AnOverwriteInPlaceCutOffShowsTheFileAsTheServerHasIt)
{
    const QString theirs = path(u"theirs.txt"_s);
    ASSERT_TRUE(writeLocalFile(theirs, "old text"));
    ASSERT_EQ(::chown(QFile::encodeName(root).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    connectToFolder();
    // 8 bytes is the length of "old text" as first listed.
    ASSERT_EQ(entry(u"theirs.txt"_s)->size, 8u);

    bool killed = false;
    // Kills the server's sessions once, at the first progress of the active transfer, so the
    // in-place write stops partway.
    QObject::connect(model->transferQueue(), &QAbstractItemModel::dataChanged, model.get(), [&] {
        const auto active = model->activeTransfer();
        if (active && active->progress > 0 && !std::exchange(killed, true))
            SshdSessions::killAll(sshd().port());
    });
    // 4 MiB, so progress is reported well before the write could end.
    ASSERT_TRUE(model->enqueueUpload(randomBytes(4 * 1024 * 1024, 7), u"theirs.txt"_s));
    ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
    const auto inPlace = answerConflict(SFTPConflictDecision::Replace);
    ASSERT_TRUE(inPlace && inPlace->kind == SFTPConflictKind::InPlaceOverwrite);
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    ASSERT_TRUE(killed);
    EXPECT_EQ(model->transferQueue()->item(lastItemID())->state,
              TransferState::failed(u"Couldn't upload \u201C\u2068theirs.txt\u2069\u201D. The server closed the SFTP "
                                    "connection."_s));
    // The model lists the folder again after the failure, so the wait is for that listing to end.
    ASSERT_TRUE(waitFor([&] { return !model->isLoading(); }));
    const qint64 onServer = QFileInfo(theirs).size();
    // The file changed on the server, so its size is no longer 8, and the row must show the size
    // the server now reports.
    EXPECT_NE(onServer, 8);
    EXPECT_EQ(entry(u"theirs.txt"_s)->size, quint64(onServer));
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
}

TEST_F(SFTPBrowserModelTest, EveryKeepBothNameTakenFailsWithoutAQuestion)
{
    connectToFolder();
    ASSERT_TRUE(writeLocalFile(path(u"a.txt"_s), "a"));
    // With a.txt and every numbered name from 2 to 999 present, no Keep Both name is free.
    for (int n = 2; n <= 999; ++n)
        ASSERT_TRUE(writeLocalFile(path(u"a %1.txt"_s.arg(n)), {}));
    bool asked = false;
    // Set if any conflict question is raised at all.
    QObject::connect(model.get(), &SFTPBrowserModel::pendingConflictChanged, [&] { asked = true; });
    ASSERT_TRUE(model->enqueueUpload("x", u"a.txt"_s));
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(model->transferQueue()->item(lastItemID())->state,
              TransferState::failed(u"Couldn't find an available Keep Both name for \u201C\u2068a.txt\u2069\u201D."_s));
    // The item fails without a question, and a.txt keeps its content.
    EXPECT_FALSE(asked);
    EXPECT_EQ(fileContents(path(u"a.txt"_s)), "a");
}

TEST_F(SFTPBrowserModelTest, CancelledOrCutOffWritesLeaveTheOldFileAndNoPartialOrTemporaryFile)
{
    const QByteArray original = "the original";
    ASSERT_TRUE(writeLocalFile(path(u"kept"_s), original));
    const QByteArray big = randomBytes(4 * 1024 * 1024, 5);
    // Calls `act` once, at the active transfer's first progress.
    const auto atFirstProgress = [&](std::function<void()> act) {
        return QObject::connect(model->transferQueue(), &QAbstractItemModel::dataChanged, model.get(),
                                [this, act, acted = false]() mutable {
                                    const auto active = model->activeTransfer();
                                    if (active && active->state.kind() == TransferState::Kind::Running
                                        && active->progress > 0 && !std::exchange(acted, true))
                                        act();
                                });
    };
    // Waits for the hidden temporaries to be gone from the folder on disk.
    const auto noTemporary = [&] { return waitFor([&] { return hiddenLeftovers(root).isEmpty(); }); };
    // Listed before it went, a temporary keeps no row once it has gone.
    const auto noTemporaryRow = [&] {
        // Waits for the temporary to be gone from the model's listing as well.
        return waitFor([&] { return namesOf(model->entries()).filter(u"ottavel-"_s).isEmpty(); });
    };

    // On loopback, and on a link of 300 ms round trip, where the answers to
    // a cancelled write are still on their way long after the cancel.
    for (const std::chrono::milliseconds delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(150)}) {
        // 150 ms each way gives the 300 ms round trip. The relay exists only for a nonzero delay,
        // and the model is rebuilt each round to reach the server through it.
        SCOPED_TRACE(testing::Message() << delay.count() << " ms each way");
        std::unique_ptr<DelayRelay> relay;
        Host linked = host;
        if (delay.count() > 0) {
            relay = std::make_unique<DelayRelay>(sshd().port(), delay);
            linked.port = relay->port();
        }
        QCoro::waitFor(model->disconnect());
        model = makeModel(linked);
        connectToFolder();
        // Through the relay, the link goes quiet at the cancel until the
        // item has ended: the cancel never waits for the server, and the
        // clean-up behind it needs no later request.
        const auto cancelAsTheLinkGoesQuiet = [&] {
            // hold stops the relay passing traffic before the cancel, so the item can end
            // Cancelled only if the cancel waits on no server reply.
            if (relay)
                relay->hold();
            model->cancelActiveTransfer();
        };
        const auto releaseTheLink = [&] {
            if (!relay)
                return;
            // While the link is held, the temporary must still be on disk: the clean-up is still
            // under way, so the item ended without waiting for it.
            EXPECT_FALSE(hiddenLeftovers(root).isEmpty()) << "the clean-up is still to come";
            relay->release();
        };

        // Cancelled by the person while the data moves: the item ends at
        // once, even when the link goes quiet at that moment, and the
        // temporary goes behind it while the server answers.
        QMetaObject::Connection cancelling = atFirstProgress(cancelAsTheLinkGoesQuiet);
        // Replacing kept is cancelled at its first progress. The item ends Cancelled with no
        // error, and kept keeps its original bytes.
        ASSERT_TRUE(model->enqueueUpload(big, u"kept"_s));
        ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
        ASSERT_TRUE(waitUntilFinished(lastItemID()));
        EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Cancelled);
        EXPECT_TRUE(model->errorMessage().isEmpty());
        releaseTheLink();
        EXPECT_TRUE(noTemporary());
        EXPECT_EQ(fileContents(path(u"kept"_s)), original);
        // Each handler is disconnected before the next scenario installs its own, so only one acts
        // at a time.
        QObject::disconnect(cancelling);

        // A new name never shows a partial file, during the write or after
        // its cancel.
        cancelling = atFirstProgress(cancelAsTheLinkGoesQuiet);
        bool newNameSeen = false;
        // Checks at every queue change whether new.bin exists on the server's disk. A new name
        // raises no question, so nothing waits for one.
        QMetaObject::Connection looking = QObject::connect(
            model->transferQueue(), &QAbstractItemModel::dataChanged, model.get(),
            [&] { newNameSeen = newNameSeen || QFileInfo::exists(path(u"new.bin"_s)); });
        ASSERT_TRUE(model->enqueueUpload(big, u"new.bin"_s));
        ASSERT_TRUE(waitUntilFinished(lastItemID()));
        QObject::disconnect(cancelling);
        EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Cancelled);
        releaseTheLink();
        EXPECT_TRUE(noTemporary());
        QObject::disconnect(looking);
        EXPECT_FALSE(newNameSeen || QFileInfo::exists(path(u"new.bin"_s)));

        // The server's session killed: the item fails, the old file stays,
        // and the next session removes the temporary once the folder shows.
        QMetaObject::Connection killing = atFirstProgress([&] { SshdSessions::killAll(sshd().port()); });
        // Killed sessions fail the item. The following load has to open a new session, which
        // removes the leftover temporary and shows no row for it.
        ASSERT_TRUE(model->enqueueUpload(big, u"kept"_s));
        ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
        ASSERT_TRUE(waitUntilFinished(lastItemID()));
        QObject::disconnect(killing);
        EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Failed);
        EXPECT_EQ(fileContents(path(u"kept"_s)), original);
        QCoro::waitFor(model->load(QFile::encodeName(root)));
        EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
        EXPECT_TRUE(noTemporary());
        EXPECT_TRUE(noTemporaryRow()) << namesOf(model->entries()).join(u", "_s).toStdString();
        // Killed again, then the browser closed: the next browser to that
        // server removes the temporary.
        killing = atFirstProgress([&] { SshdSessions::killAll(sshd().port()); });
        // Killed again: exactly one temporary must remain, and a brand-new model connecting to the
        // same server is what removes it.
        ASSERT_TRUE(model->enqueueUpload(big, u"kept"_s));
        ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
        ASSERT_TRUE(waitUntilFinished(lastItemID()));
        QObject::disconnect(killing);
        ASSERT_EQ(hiddenLeftovers(root).size(), 1) << "the killed server kept the temporary";
        QCoro::waitFor(model->disconnect());
        model = makeModel(linked);
        connectToFolder();
        EXPECT_TRUE(noTemporary());
        EXPECT_TRUE(noTemporaryRow()) << namesOf(model->entries()).join(u", "_s).toStdString();
        EXPECT_EQ(fileContents(path(u"kept"_s)), original);

        // The browser closed while the data moves: a server that answers
        // gets the temporary removed before the session closes.
        bool closing = false;
        // The disconnect is started from inside the progress handler and not awaited there.
        QMetaObject::Connection closeMidway = atFirstProgress([&] {
            closing = true;
            model->disconnect();
        });
        ASSERT_TRUE(model->enqueueUpload(big, u"kept"_s));
        ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
        // Once the model reports disconnected, the temporary is already gone and kept is
        // untouched, because the server was still answering.
        ASSERT_TRUE(waitFor([&] { return closing && !model->isConnected(); }));
        QObject::disconnect(closeMidway);
        EXPECT_EQ(fileContents(path(u"kept"_s)), original);
        EXPECT_TRUE(hiddenLeftovers(root).isEmpty());
    }
}

TEST_F(SFTPBrowserModelTest, PickedFilesAreStreamedAndAnUnreadableOneFailsItsItem)
{
    connectToFolder();
    // Local files on this machine, picked for upload by path rather than as in-memory bytes.
    QTemporaryDir local;
    const QByteArray data = randomBytes(600 * 1024, 6);
    ASSERT_TRUE(writeLocalFile(local.filePath(u"movie.mov"_s), data));
    ASSERT_TRUE(writeLocalFile(local.filePath(u"gone.txt"_s), "x"));
    ASSERT_TRUE(model->enqueueUploadFile(local.filePath(u"movie.mov"_s)));
    // The item's size comes from the picked file at enqueue: 600 KiB.
    EXPECT_EQ(model->transferQueue()->items().constLast().bytes, quint64(data.size()));
    const QUuid movieID = lastItemID();
    // Queued behind the movie, whose turn cannot end before this thread
    // returns to its event loop: the file is gone before its turn comes.
    ASSERT_TRUE(model->enqueueUploadFile(local.filePath(u"gone.txt"_s)));
    // Removed after it was queued but before its turn, so the item fails with a read message and
    // creates nothing on the server.
    QFile::remove(local.filePath(u"gone.txt"_s));
    ASSERT_TRUE(waitUntilFinished(movieID));
    EXPECT_EQ(fileContents(path(u"movie.mov"_s)), data);
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(model->transferQueue()->item(lastItemID())->state,
              TransferState::failed(u"Couldn't read \u201C\u2068gone.txt\u2069\u201D."_s));
    EXPECT_FALSE(QFileInfo::exists(path(u"gone.txt"_s)));
}

// Downloads.

TEST_F(SFTPBrowserModelTest, DownloadsLandPrivatelyAndDisconnectDeletesThem)
{
    ASSERT_TRUE(writeLocalFile(path(u"notes.txt"_s), "notes"));
    ASSERT_TRUE(makeLocalFolder(path(u"dir"_s)));
    ASSERT_TRUE(QFile::link(path(u"dir"_s), path(u"dirlink"_s)));
    connectToFolder();

    // An entry without a size still downloads. The item's bytes and transferred bytes then both
    // come out as 5, the length of "notes".
    SFTPEntry sizeless = *entry(u"notes.txt"_s);
    sizeless.size.reset();
    ASSERT_TRUE(model->enqueueDownload(sizeless));
    const QUuid id = lastItemID();
    // A plain folder cannot be queued at all. A link to one is queued but fails with the message
    // checked below.
    EXPECT_FALSE(model->enqueueDownload(*entry(u"dir"_s)));
    ASSERT_TRUE(model->enqueueDownload(*entry(u"dirlink"_s)));
    const QUuid link = lastItemID();
    // Items run in order, so waiting on the last one also covers the first.
    ASSERT_TRUE(waitUntilFinished(link));

    const TransferItem done = *model->transferQueue()->item(id);
    EXPECT_EQ(done.state.kind(), TransferState::Kind::Completed);
    EXPECT_EQ(done.bytes, 5u);
    EXPECT_EQ(done.transferredBytes, 5u);
    ASSERT_TRUE(done.isExportable());
    const QString file = done.completedFileURL->toLocalFile();
    EXPECT_EQ(fileContents(file), "notes");
    EXPECT_EQ(QFileInfo(file).absolutePath(), SFTPDownloadsFolder::path());
    // The downloaded file sits in the downloads folder and is not readable by group or others.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(model->transferQueue()->item(link)->state,
              TransferState::failed(
                  u"\u201C\u2068dirlink\u2069\u201D is a link to a folder. Open the folder to see its files."_s));

    // Disconnecting deletes the downloaded file and empties the queue.
    QCoro::waitFor(model->disconnect());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(model->transferQueue()->rowCount(), 0);
}

TEST_F(SFTPBrowserModelTest, CancelledDownloadLeavesNoFile)
{
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), randomBytes(8 * 1024 * 1024, 7)));
    connectToFolder();
    // Starts from an empty downloads folder, so any partial left behind would show.
    QDir(SFTPDownloadsFolder::path()).removeRecursively();
    // Cancels while the item runs with progress. Once the item is Cancelling it is no longer
    // Running, so the handler stops acting.
    QObject::connect(model->transferQueue(), &QAbstractItemModel::dataChanged, model.get(), [&] {
        const auto active = model->activeTransfer();
        if (active && active->state.kind() == TransferState::Kind::Running && active->progress > 0)
            model->cancelActiveTransfer();
    });
    ASSERT_TRUE(model->enqueueDownload(*entry(u"big"_s)));
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Cancelled);
    // The partial file goes behind the cancel.
    EXPECT_TRUE(waitFor([] {
        return QDir(SFTPDownloadsFolder::path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }));
}

TEST_F(SFTPBrowserModelTest, ADownloadPastItsAnnouncedSizeShowsTheBytesReceived)
{
    connectToFolder();
    // A file that announced 64 KiB and never ends.
    const SFTPEntry endless{u"zero"_s, u"/dev/zero"_s, "/dev/zero", false, false, 65536, {}, {}};
    std::optional<TransferItem> seenPastItsSize;
    QObject::connect(model->transferQueue(), &QAbstractItemModel::dataChanged, model.get(), [&] {
        const auto active = model->activeTransfer();
        // Past four times the announced size, 262144 bytes, the handler keeps a snapshot of the
        // item and cancels it, once.
        if (!seenPastItsSize && active && active->transferredBytes > 4 * 65536) {
            seenPastItsSize = active;
            model->cancelActiveTransfer();
        }
    });
    ASSERT_TRUE(model->enqueueDownload(endless));
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    ASSERT_TRUE(seenPastItsSize.has_value()) << "the bytes past the announced size were not counted";
    EXPECT_TRUE(seenPastItsSize->isPastAnnouncedSize());
    EXPECT_TRUE(seenPastItsSize->sizeText().endsWith(u" received"_s)) << seenPastItsSize->sizeText().toStdString();
    EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Cancelled);
}

// A server that allows one channel per connection (sshd's MaxSessions 1):
// the transfers share the channel that listings use.
class OneChannelSFTPBrowserModelTest : public SFTPBrowserModelTest
{
protected:
    // The one-channel sshd is started once for the suite, after the base suite's setup, and
    // stopped before the base suite's teardown.
    static void SetUpTestSuite()
    {
        SFTPBrowserModelTest::SetUpTestSuite();
        OneChannelSshd::start();
    }

    static void TearDownTestSuite()
    {
        OneChannelSshd::stop();
        SFTPBrowserModelTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        // Skips with the server's own error if it failed to start. Otherwise the base SetUp
        // targets it through server().
        if (!OneChannelSshd::isRunning())
            GTEST_SKIP() << OneChannelSshd::errorString().toStdString();
        SFTPBrowserModelTest::SetUp();
    }

    SshdFixture &server() const override { return OneChannelSshd::fixture(); }
};

TEST_F(OneChannelSFTPBrowserModelTest, UploadsDownloadsAndTextEditsWork)
{
    const QByteArray big = randomBytes(3 * 1024 * 1024, 17);
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), big));
    ASSERT_TRUE(writeLocalFile(path(u"notes.txt"_s), "old notes"));
    connectToFolder();

    // A download, a new upload and a replacing upload must all complete while sharing the single
    // channel with listings.
    ASSERT_TRUE(model->enqueueDownload(*entry(u"big"_s)));
    const QUuid download = lastItemID();
    ASSERT_TRUE(model->enqueueUpload(big, u"new"_s));
    const QUuid upload = lastItemID();
    ASSERT_TRUE(model->enqueueUpload("replaced", u"notes.txt"_s));
    const QUuid replace = lastItemID();
    ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
    for (const QUuid &id : {download, upload, replace}) {
        ASSERT_TRUE(waitUntilFinished(id));
        EXPECT_EQ(model->transferQueue()->item(id)->state, TransferState(TransferState::Kind::Completed))
            << model->transferQueue()->item(id)->state.failureMessage().toStdString();
    }
    EXPECT_TRUE(fileContents(model->transferQueue()->item(download)->completedFileURL->toLocalFile()) == big);
    EXPECT_TRUE(fileContents(path(u"new"_s)) == big);
    EXPECT_EQ(fileContents(path(u"notes.txt"_s)), "replaced");
    // The last upload shows as complete while it still reloads the folder,
    // and the editor waits for the queue to let go.
    ASSERT_TRUE(waitFor([&] { return !model->activeTransfer(); }));

    // A fresh listing gives the replaced file's current time. Opening then reads "replaced", and
    // saving against that version raises no question.
    QCoro::waitFor(model->load(QFile::encodeName(root)));
    const SFTPEntry notes = *entry(u"notes.txt"_s);
    ASSERT_EQ(QCoro::waitFor(model->openForEditing(notes)), std::optional<QByteArray>("replaced"))
        << model->errorMessage().toStdString();
    EXPECT_TRUE(QCoro::waitFor(
        model->saveTextEdits(u"edited"_s, notes.pathBytes, SFTPOpenedVersion::of("replaced", notes.modificationDate))))
        << model->errorMessage().toStdString();
    EXPECT_EQ(fileContents(path(u"notes.txt"_s)), "edited");
    EXPECT_TRUE(hiddenLeftovers(root).isEmpty());
}

// Text editing.

TEST_F(SFTPBrowserModelTest, TextSaveAsksOnlyWhenTheFileChangedOrAFolderStandsThere)
{
    const QString notes = path(u"notes.txt"_s);
    ASSERT_TRUE(writeLocalFile(notes, "old"));
    ASSERT_TRUE(setModificationTime(notes, 1'700'000'000));
    connectToFolder();
    const SFTPEntry listed = *entry(u"notes.txt"_s);
    // Reading the file for editing goes through the transfer slot, which is shown by the progress
    // that must be cleared once it ends.
    const std::optional<QByteArray> opened = QCoro::waitFor(model->openForEditing(listed));
    ASSERT_EQ(opened, std::optional<QByteArray>("old"));
    EXPECT_EQ(model->downloadProgress(), std::nullopt);
    // The version a save is checked against: the bytes opened and the time listed.
    const SFTPOpenedVersion version = SFTPOpenedVersion::of(*opened, listed.modificationDate);

    const auto save = [&](const QString &text) {
        return QCoro::waitFor(model->saveTextEdits(text, listed.pathBytes, version));
    };
    // Moved by a second, the same bytes: no question.
    ASSERT_TRUE(setModificationTime(notes, 1'700'000'001));
    // The file is one second past the opened time with the same bytes, which counts as unchanged,
    // so the save goes through without a question.
    EXPECT_TRUE(save(u"one second"_s));
    EXPECT_EQ(fileContents(notes), "one second");
    EXPECT_EQ(model->uploadProgress(), std::nullopt);

    // Other bytes of the same size under the time it was opened with (a copy
    // that kept its times, a write within the same second): asked, and
    // cancel keeps the server's file. So is a changed size at the same time.
    for (const QByteArray &theirs : {QByteArray("new"), QByteArray("longer")}) {
        // At the opened time with different bytes: "new" has the same 3-byte size as "old", and
        // "longer" changes the size. Both are asked about, and Cancel leaves the server's bytes.
        ASSERT_TRUE(writeLocalFile(notes, theirs));
        ASSERT_TRUE(setModificationTime(notes, 1'700'000'000));
        auto saving = model->saveTextEdits(u"mine"_s, listed.pathBytes, version);
        auto prompt = answerConflict(SFTPConflictDecision::Cancel);
        ASSERT_TRUE(prompt.has_value()) << theirs.constData();
        EXPECT_EQ(prompt->kind, SFTPConflictKind::TextSave);
        EXPECT_FALSE(QCoro::waitFor(saving));
        EXPECT_EQ(fileContents(notes), theirs);
    }
    // Restores the bytes the earlier save wrote, for the next check.
    ASSERT_TRUE(writeLocalFile(notes, "one second"));

    // Moved by more: asked; cancel keeps the server's file.
    ASSERT_TRUE(setModificationTime(notes, 1'700'000'002));
    // Two seconds past the opened time, with bytes other than those opened: asked, and Cancel
    // keeps "one second".
    auto saving = model->saveTextEdits(u"two"_s, listed.pathBytes, version);
    auto prompt = answerConflict(SFTPConflictDecision::Cancel);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->kind, SFTPConflictKind::TextSave);
    EXPECT_FALSE(QCoro::waitFor(saving));
    EXPECT_EQ(fileContents(notes), "one second");

    // Deleted on the server: written anew without a question.
    QFile::remove(notes);
    // With the file gone, the save creates it anew, and an empty text gives an empty file.
    EXPECT_TRUE(save(QString()));
    EXPECT_EQ(fileContents(notes), "");

    // A folder in its place: replace refuses, keep both writes beside it.
    QFile::remove(notes);
    ASSERT_TRUE(makeLocalFolder(path(u"notes.txt"_s)));
    // With a folder at the path, Replace fails with the message below. A second save answered Keep
    // Both writes "notes 2.txt" beside it and reloads the listing.
    saving = model->saveTextEdits(u"mine"_s, listed.pathBytes, version);
    ASSERT_TRUE(answerConflict(SFTPConflictDecision::Replace).has_value());
    EXPECT_FALSE(QCoro::waitFor(saving));
    EXPECT_EQ(model->errorMessage(), u"A folder now exists at \u201C\u2068"_s + notes
                                         + u"\u2069\u201D. Choose Save a Copy to preserve your edits."_s);
    saving = model->saveTextEdits(u"mine"_s, listed.pathBytes, version);
    prompt = answerConflict(SFTPConflictDecision::KeepBoth);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_TRUE(prompt->existingIsDirectory);
    EXPECT_TRUE(QCoro::waitFor(saving));
    EXPECT_EQ(fileContents(path(u"notes 2.txt"_s)), "mine");
    EXPECT_TRUE(entry(u"notes 2.txt"_s).has_value()) << "the shown folder was reloaded";
    EXPECT_TRUE(hiddenLeftovers(root).isEmpty());
}

TEST_F(SFTPBrowserModelTest, OpeningReadsAtMostTheLimitAlsoThroughALink)
{
    ASSERT_TRUE(writeLocalFile(path(u"huge"_s), randomBytes(2 * 1024 * 1024, 8)));
    ASSERT_TRUE(QFile::link(path(u"huge"_s), path(u"small-looking"_s)));
    ASSERT_TRUE(makeLocalFolder(path(u"dir"_s)));
    ASSERT_TRUE(QFile::link(path(u"dir"_s), path(u"dirlink"_s)));
    connectToFolder();

    SFTPEntry link = *entry(u"small-looking"_s);
    // The link's entry is given a size of 10, so only the read itself can find the 2 MiB file
    // behind it and stop at the limit.
    link.size = 10;
    EXPECT_EQ(QCoro::waitFor(model->openForEditing(link)), std::nullopt);
    EXPECT_EQ(model->errorMessage(), u"File is too large to edit in-app (over 1 MB). Download it instead."_s);
    EXPECT_EQ(QCoro::waitFor(model->openForEditing(*entry(u"dirlink"_s))), std::nullopt);
    EXPECT_EQ(model->errorMessage(),
              u"\u201C\u2068dirlink\u2069\u201D is a link to a folder. Open the folder to see its files."_s);
    // Neither refusal leaves the transfer slot held.
    EXPECT_FALSE(model->hasCurrentTransfer());
}

TEST_F(SFTPBrowserModelTest, EditorIsRefusedWhileAQueuedTransferHoldsTheSlot)
{
    ASSERT_TRUE(writeLocalFile(path(u"big"_s), randomBytes(8 * 1024 * 1024, 9)));
    ASSERT_TRUE(writeLocalFile(path(u"notes.txt"_s), "notes"));
    connectToFolder();
    // An 8 MiB download holds the slot long enough for both refusals to meet it.
    ASSERT_TRUE(model->enqueueDownload(*entry(u"big"_s)));
    ASSERT_TRUE(waitFor([&] { return model->hasCurrentTransfer(); }));
    EXPECT_EQ(QCoro::waitFor(model->openForEditing(*entry(u"notes.txt"_s))), std::nullopt);
    EXPECT_EQ(model->errorMessage(), u"A transfer is already running. Queue downloads from the file menu, or wait "
                                     u"for the current transfer before editing."_s);
    // A save, even with an empty version, is refused while the slot is held. The file keeps its
    // bytes, and the download still completes.
    EXPECT_FALSE(QCoro::waitFor(model->saveTextEdits(u"x"_s, remote(u"notes.txt"_s), {})));
    EXPECT_EQ(model->errorMessage(), u"A transfer is already running. Wait for the current transfer to finish "
                                     u"before saving text edits."_s);
    EXPECT_EQ(fileContents(path(u"notes.txt"_s)), "notes");
    ASSERT_TRUE(waitUntilFinished(lastItemID()));
    EXPECT_EQ(stateOf(lastItemID()), TransferState::Kind::Completed);
}

// File operations.

TEST_F(SFTPBrowserModelTest, FolderRenameAndDeleteReloadTheShownFolder)
{
    connectToFolder();
    // Surrounding spaces are kept: the folder gets the exact name, shows in the reloaded listing,
    // and leaves no operation message behind.
    QCoro::waitFor(model->createFolder(u"  spaced  "_s));
    EXPECT_TRUE(QFileInfo(path(u"  spaced  "_s)).isDir());
    EXPECT_TRUE(entry(u"  spaced  "_s).has_value());
    EXPECT_TRUE(model->operationMessage().isEmpty());

    for (const QString &bad : {QString(), u"a/b"_s, u".."_s})
        QCoro::waitFor(model->createFolder(bad));
    // Empty, slash-containing and ".." names create nothing, so the listing still holds only the
    // one folder.
    EXPECT_EQ(model->entries().size(), 1);

    QCoro::waitFor(model->rename(*entry(u"  spaced  "_s), u"renamed"_s));
    EXPECT_TRUE(QFileInfo(path(u"renamed"_s)).isDir());
    EXPECT_TRUE(entry(u"renamed"_s).has_value());

    ASSERT_TRUE(writeLocalFile(path(u"renamed/inside"_s), "x"));
    // Deleting a folder that holds a file is refused with an error, and the folder stays.
    QCoro::waitFor(model->deleteEntry(*entry(u"renamed"_s)));
    EXPECT_FALSE(model->errorMessage().isEmpty()) << "a folder that holds files is refused";
    EXPECT_TRUE(model->operationMessage().isEmpty());
    EXPECT_TRUE(QFileInfo(path(u"renamed"_s)).isDir());

    // A link to a folder is removed itself.
    ASSERT_TRUE(QFile::link(path(u"renamed"_s), path(u"link"_s)));
    // Reloaded so the link shows as an entry. Deleting it removes the link only, leaving the
    // folder it points to and its contents.
    QCoro::waitFor(model->load(QFile::encodeName(root)));
    QCoro::waitFor(model->deleteEntry(*entry(u"link"_s)));
    EXPECT_FALSE(QFileInfo(path(u"link"_s)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path(u"renamed/inside"_s)));
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
}

// A typed name never carries a line break or a control character to the
// server, whatever let it through the field: the model refuses it and says
// so. A file the server already has under such a name can still be renamed
// to a plain one.
TEST_F(SFTPBrowserModelTest, TypedNamesWithControlCharactersAreRefusedAndSaid)
{
    ASSERT_TRUE(writeLocalFile(path(u"plain.txt"_s), "x"));
    ASSERT_TRUE(writeLocalFile(path(u"first\nsecond"_s), "y"));
    connectToFolder();
    // A snapshot including hidden entries, to prove that no refused name created or renamed
    // anything.
    const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString refusal = u"A name can't hold a line break or a control character."_s;
    // Newline, carriage return, tab, escape, NUL, DEL, the C1 next-line character and the Unicode
    // line separator must each be refused.
    for (const QString &bad : {u"renamed-first\nsecond-line"_s, u"cr\rhere"_s, u"tab\there"_s, u"esc\x1b[2J"_s,
                               u"nul"_s + QChar(u'\0') + u"x"_s, u"del\x7f"_s, u"c1\u0085"_s, u"ls\u2028"_s}) {
        SCOPED_TRACE(bad.toStdString());
        // Cleared before each call, so each check sees only that call's message.
        model->setErrorMessage({});
        QCoro::waitFor(model->createFolder(bad));
        EXPECT_TRUE(model->errorMessage().startsWith(u"Couldn't create the folder "_s));
        EXPECT_TRUE(model->errorMessage().endsWith(refusal)) << model->errorMessage().toStdString();
        model->setErrorMessage({});
        QCoro::waitFor(model->rename(*entry(u"plain.txt"_s), bad));
        EXPECT_TRUE(model->errorMessage().startsWith(u"Couldn't rename "_s));
        EXPECT_TRUE(model->errorMessage().endsWith(refusal)) << model->errorMessage().toStdString();
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    model->setErrorMessage({});
    // Only the new name is checked, so an existing name holding a newline can be renamed to a
    // plain one.
    QCoro::waitFor(model->rename(*entry(u"first\nsecond"_s), u"firstsecond"_s));
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(u"firstsecond"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"first\nsecond"_s)));
}

TEST_F(SFTPBrowserModelTest, NewFolderOrRenameOntoATakenNameSaysSo)
{
    ASSERT_TRUE(writeLocalFile(path(u"taken.txt"_s), "t"));
    ASSERT_TRUE(writeLocalFile(path(u"other.txt"_s), "o"));
    ASSERT_TRUE(writeLocalFile(path(u"gone.txt"_s), "g"));
    ASSERT_TRUE(makeLocalFolder(path(u"folder"_s)));
    connectToFolder();
    // A label, an operation onto a taken name, and the name its message should quote.
    struct Case
    {
        QString what;
        std::function<QCoro::Task<>()> operation;
        QString taken;
    };
    const Case cases[] = {
        {u"new folder over a file"_s, [&] { return model->createFolder(u"taken.txt"_s); }, u"taken.txt"_s},
        {u"new folder over a folder"_s, [&] { return model->createFolder(u"folder"_s); }, u"folder"_s},
        {u"rename over a file"_s, [&] { return model->rename(*entry(u"other.txt"_s), u"taken.txt"_s); },
         u"taken.txt"_s},
        {u"rename over a folder"_s, [&] { return model->rename(*entry(u"other.txt"_s), u"folder"_s); },
         u"folder"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        QCoro::waitFor(c.operation());
        EXPECT_EQ(model->errorMessage().toStdString(),
                  (u"The name \u201C\u2068"_s + c.taken + u"\u2069\u201D is already taken in this folder."_s).toStdString());
        EXPECT_TRUE(model->operationMessage().isEmpty());
    }
    EXPECT_EQ(fileContents(path(u"taken.txt"_s)), "t");
    EXPECT_EQ(fileContents(path(u"other.txt"_s)), "o");

    // Refused for another reason: the server's own words.
    ASSERT_TRUE(QFile::remove(path(u"gone.txt"_s)));
    // gone.txt is removed behind the listing's back, so the rename fails at the server. The
    // server's message is shown, not the taken-name one.
    QCoro::waitFor(model->rename(*entry(u"gone.txt"_s), u"free.txt"_s));
    EXPECT_FALSE(model->errorMessage().isEmpty());
    EXPECT_FALSE(model->errorMessage().contains(u"taken"_s)) << model->errorMessage().toStdString();
}

TEST_F(SFTPBrowserModelTest, OperationsWhileBusyAreDroppedAndALostSessionIsReplaced)
{
    connectToFolder();
    // While a listing runs, and while another operation runs: the server's
    // side stands still meanwhile, so that neither ends before the next
    // operation is asked for.
    QList<qint64> frozen = SshdSessions::freeze(sshd().port());
    // With the server's side frozen, the listing cannot finish, so the model is busy, and a
    // createFolder asked for meanwhile is dropped rather than queued.
    auto listing = model->load(QFile::encodeName(root));
    ASSERT_TRUE(model->isBusy());
    QCoro::waitFor(model->createFolder(u"dropped"_s));
    SshdSessions::thaw(frozen);
    QCoro::waitFor(listing);
    frozen = SshdSessions::freeze(sshd().port());
    // first starts and shows its progress message. second, asked while first is stuck, is dropped.
    auto first = model->createFolder(u"first"_s);
    EXPECT_EQ(model->operationMessage(), u"Creating \u201C\u2068first\u2069\u201D\u2026"_s);
    QCoro::waitFor(model->createFolder(u"second"_s));
    SshdSessions::thaw(frozen);
    QCoro::waitFor(first);
    EXPECT_FALSE(QFileInfo::exists(path(u"dropped"_s)));
    EXPECT_TRUE(QFileInfo::exists(path(u"first"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"second"_s)));

    // After the sessions are killed, the next operation must open a replacement session and
    // succeed.
    ASSERT_GT(SshdSessions::killAll(sshd().port()), 0);
    QCoro::waitFor(model->createFolder(u"after"_s));
    EXPECT_TRUE(QFileInfo(path(u"after"_s)).isDir()) << model->errorMessage().toStdString();
}

// The server goes away while the browser shows a folder: the browser says
// so at once, with no request made, and keeps the folder on screen. A
// download queued meanwhile tries once to connect again and then waits for
// the connection instead of failing against the gone server. Once the
// server is back, Reconnect lists the folder again and the download runs.
TEST_F(SFTPBrowserModelTest, AGoneServerIsSaidAtOnceAndReconnectingKeepsTheQueue)
{
    // A private sshd for this test, so stopping and restarting it affects no other test.
    SshdFixture gone;
    ASSERT_TRUE(gone.start()) << gone.errorString().toStdString();
    model = makeModel(accountKeyHost(2, u"Gone"_s, gone));
    ASSERT_TRUE(writeLocalFile(path(u"notes.txt"_s), "notes"));
    connectToFolder();
    const QStringList shown = namesOf(model->entries());

    gone.stop();
    // The loss is noticed without any request: the lost message appears while the connection flag,
    // the listing and the error message stay as they were.
    ASSERT_TRUE(waitFor([&] { return !model->connectionLostMessage().isEmpty(); }));
    EXPECT_EQ(model->connectionLostMessage(),
              u"Connection lost. "_s
                  + SSHConnectionError(SSHConnectionError::Kind::SFTPConnectionClosed).errorDescription());
    EXPECT_TRUE(model->isConnected()) << "the folder stays on screen";
    EXPECT_EQ(namesOf(model->entries()), shown);
    EXPECT_TRUE(model->errorMessage().isEmpty());

    // A download queued now triggers one reconnect attempt, which is refused. The item then waits
    // as Queued and the queue processor stops.
    ASSERT_TRUE(model->enqueueDownload(*entry(u"notes.txt"_s)));
    const QUuid id = lastItemID();
    const QString refused =
        u"Couldn't reconnect. "_s + SSHConnectionError(SSHConnectionError::Kind::ConnectionRefused).errorDescription();
    ASSERT_TRUE(waitFor([&] { return model->connectionLostMessage() == refused && !model->isReconnecting(); }))
        << model->connectionLostMessage().toStdString();
    EXPECT_FALSE(model->isQueueProcessorRunning());
    EXPECT_EQ(stateOf(id), TransferState::Kind::Queued) << "it waits for the connection";
    // Reconnecting while the server is still down keeps the refusal and leaves the item Queued.
    QCoro::waitFor(model->reconnect());
    EXPECT_EQ(model->connectionLostMessage(), refused);
    EXPECT_EQ(stateOf(id), TransferState::Kind::Queued);

    ASSERT_TRUE(gone.startAgain()) << gone.errorString().toStdString();
    // With the server back, reconnect clears the message and relists root, and the waiting
    // download then runs.
    QCoro::waitFor(model->reconnect());
    EXPECT_TRUE(model->connectionLostMessage().isEmpty()) << model->connectionLostMessage().toStdString();
    EXPECT_EQ(model->currentPath(), root);
    ASSERT_TRUE(waitUntilFinished(id));
    EXPECT_EQ(stateOf(id), TransferState::Kind::Completed);
    QCoro::waitFor(model->disconnect());
}

namespace {

// The server's root folder is a folder of this test (a chrooted
// internal-sftp), so that requests on "/" never touch this machine's root.
//
// The one place where a test signs in as root: sshd wants the chroot folder
// root's and closed to others, so no other account can make anything in
// "/". Its sessions only ever run sshd's own SFTP server, never a shell, so
// no start-up file of root's is read.
class ChrootedSFTPBrowserModelTest : public ::testing::Test
{
protected:
    // Built once for the suite. The chroot folder must be root-owned and mode 0755 on every level
    // of its path, which /run satisfies and /tmp does not.
    static void SetUpTestSuite()
    {
        // sshd wants every folder of the chroot's path root-owned and closed
        // to others: /run is, /tmp is not.
        chroot = new QTemporaryDir(u"/run/ottavel-chroot-XXXXXX"_s);
        ::chmod(QFile::encodeName(chroot->path()).constData(), 0755);
        // Extra sshd configuration: for user root only, key login is permitted, and sessions are
        // chrooted into the folder and forced to internal-sftp.
        sshd = new SshdFixture({u"Match User root"_s, u"    PermitRootLogin prohibit-password"_s,
                                u"    ChrootDirectory "_s + chroot->path(), u"    ForceCommand internal-sftp"_s});
        // started is false if either the folder or the server failed, and SetUp then skips.
        started = chroot->isValid() && sshd->start();
    }

    static void TearDownTestSuite()
    {
        delete sshd;
        delete chroot;
    }

    void SetUp() override
    {
        if (!started)
            GTEST_SKIP() << "no chrooted sshd: " << sshd->errorString().toStdString();
        // The host signs in as root, with its key pinned beforehand, since this fixture installs
        // no prompt handler to answer a question.
        Host asRoot = accountKeyHost(1, u"Chroot"_s, *sshd);
        asRoot.username = u"root"_s;
        model = std::make_unique<SFTPBrowserModel>(asRoot, std::nullopt);
        KeychainSecrets::saveHostKeyFingerprint(sshd->hostKeyFingerprint(), model->host().id);
        QCoro::waitFor(model->connect("/"));
        ASSERT_TRUE(model->isConnected()) << model->errorMessage().toStdString();
        ASSERT_EQ(model->currentPath(), u"/"_s);
    }

    void TearDown() override
    {
        if (model)
            QCoro::waitFor(model->disconnect());
        // Empties the chroot between tests, removing folders recursively and otherwise single
        // files. The chroot folder itself stays for the whole suite.
        for (const QString &name : QDir(chroot->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QDir(chroot->filePath(name)).removeRecursively() || QFile::remove(chroot->filePath(name));
    }

    static inline QTemporaryDir *chroot = nullptr;
    static inline SshdFixture *sshd = nullptr;
    static inline bool started = false;

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    std::unique_ptr<SFTPBrowserModel> model;
};

} // namespace

TEST_F(ChrootedSFTPBrowserModelTest, RootFolderPathsHaveOneSlash)
{
    // An entry under "/" gets the path "/made", with one slash, not two.
    QCoro::waitFor(model->createFolder(u"made"_s));
    EXPECT_TRUE(QFileInfo(chroot->filePath(u"made"_s)).isDir()) << model->errorMessage().toStdString();
    ASSERT_EQ(model->entries().size(), 1);
    EXPECT_EQ(model->entries()[0].pathBytes, QByteArray("/made"));

    ASSERT_TRUE(writeLocalFile(chroot->filePath(u"a.txt"_s), "a"));
    // An upload onto the existing a.txt: the item and the question both use "/a.txt", and Keep
    // Both moves the item to "/a 2.txt".
    ASSERT_TRUE(model->enqueueUpload("copy", u"a.txt"_s));
    const QUuid id = model->transferQueue()->items().constLast().id;
    EXPECT_EQ(model->transferQueue()->item(id)->remotePath, QByteArray("/a.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasPendingConflict(); }, waitLimitMs));
    EXPECT_EQ(model->pendingConflict()->existingPath, QByteArray("/a.txt"));
    model->resolveConflict(SFTPConflictDecision::KeepBoth);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->transferQueue()->item(id)->state.isFinished(); }, waitLimitMs));
    EXPECT_EQ(model->transferQueue()->item(id)->remotePath, QByteArray("/a 2.txt"));
    EXPECT_EQ(fileContents(chroot->filePath(u"a 2.txt"_s)), "copy");
}
