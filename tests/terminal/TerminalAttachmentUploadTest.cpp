#include "secrets/KeychainSecrets.h"
#include "ssh/SSHConnectionError.h"
#include "terminal/TerminalScreenModel.h"
#include "terminal/TerminalTestPrinters.h"
#include "support/AccountFolder.h"
#include "support/DelayRelay.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/ManualScheduler.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/SshdTestSuite.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int uploadTimeoutMs = 60000;

// A screen model without a terminal, uploading to the shared sshd as root:
// the remote folders are folders of this machine.
class TerminalAttachmentUploadTest : public SshdTestSuite
{
protected:
    TerminalAttachmentUploadTest()
        : device(folder.filePath(u"data"_s), folder.filePath(u"cloud"_s))
    {
        model->setHostStore(&device.store);
        QObject::connect(model.get(), &TerminalScreenModel::changed, [this] {
            if (model->isUploadingAttachment())
                progress.append(model->attachmentUploadProgress());
            if (!model->attachmentUploadDetail().isEmpty())
                details.append(model->attachmentUploadDetail());
        });
    }

    void open(const Host &host, bool pinned = true)
    {
        if (pinned)
            KeychainSecrets::save(sshd().hostKeyFingerprint(),
                                  KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false,
                                  false);
        model->setSession(ActiveTerminalSession::opened(host, std::nullopt));
    }

    // Reported by the shell as a file URL.
    void reportFolder(const QString &path)
    {
        model->handleCurrentDirectory(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    }

    bool upload(const QList<TerminalAttachment> &attachments)
    {
        model->startAttachmentUpload(attachments);
        EXPECT_TRUE(model->isUploadingAttachment());
        return QTest::qWaitFor([&] { return !model->isUploadingAttachment(); }, uploadTimeoutMs);
    }

    // A session on a host reached through `relay`, whose shell reports the
    // remote folder.
    void openThrough(const DelayRelay &relay, uint hostNumber, const QString &name)
    {
        EXPECT_NE(relay.port(), 0);
        Host host = accountKeyHost(hostNumber, name, sshd());
        host.port = relay.port();
        open(host);
        reportFolder(remote.path());
    }

    // What the remote folder holds, hidden files included.
    QStringList remoteNames() const
    {
        return QDir(remote.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QString alertTitle() const { return model->attachmentAlert() ? model->attachmentAlert()->title : QString(); }
    QString alertMessage() const { return model->attachmentAlert() ? model->attachmentAlert()->message : QString(); }

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    QTemporaryDir folder;
    AccountFolder remote;
    HostStoreDevice device;
    std::unique_ptr<TerminalScreenModel> model = std::make_unique<TerminalScreenModel>();
    QList<double> progress;
    QStringList details;
};

} // namespace

TEST_F(TerminalAttachmentUploadTest, LandsInTheReportedFolderOrElseHome)
{
    open(accountKeyHost(11, u"Uploads"_s, sshd()));
    reportFolder(remote.filePath(u"a b"_s));
    ASSERT_TRUE(makeLocalFolder(remote.filePath(u"a b"_s)));
    const QByteArray text = "caf\xc3\xa9\n\x01 tail";
    ASSERT_TRUE(upload({TerminalAttachment::bytes(text, u"notes/today.txt"_s)}));
    const QString landed = remote.filePath(u"a b/notes_today.txt"_s);
    EXPECT_EQ(alertTitle(), u"Attachment Uploaded"_s) << alertMessage().toStdString();
    EXPECT_EQ(model->attachmentAlertPaths(), QStringList{landed});
    EXPECT_EQ(alertMessage(), landed);
    EXPECT_EQ(fileContents(landed), text);
    EXPECT_EQ(model->attachmentUploadProgress(), 0);
    // The card named the file, with the bytes sent of the batch's.
    ASSERT_FALSE(details.isEmpty());
    EXPECT_EQ(details.first(), u"notes_today.txt \u00B7 0 bytes of 12 bytes \u00B7 0%"_s);
    EXPECT_EQ(details.last(), u"notes_today.txt \u00B7 12 bytes of 12 bytes \u00B7 100%"_s);
    EXPECT_EQ(model->attachmentUploadDetail(), QString());

    // A relative report clears the folder: the next upload goes home.
    model->handleCurrentDirectory(u"src"_s);
    EXPECT_EQ(model->attachmentUploadFolder(), u"server home folder"_s);
    const QString name = u"ottavel-upload-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".txt"_s;
    ASSERT_TRUE(upload({TerminalAttachment::bytes("home", name)}));
    const QString home = sshd().account().home() + u'/' + name;
    EXPECT_EQ(model->attachmentAlertPaths(), QStringList{home});
    EXPECT_EQ(fileContents(home), "home");
    QFile::remove(home);
}

// The reported folder is taken as it leads, without "." or "..": the card
// names the one the upload takes, whatever the shell reports meanwhile, and
// the result names where the file went.
TEST_F(TerminalAttachmentUploadTest, TheCardAndTheResultNameTheFolderTheUploadWentTo)
{
    open(accountKeyHost(17, u"Drop"_s, sshd()));
    const QString drop = remote.filePath(u"drop"_s);
    ASSERT_TRUE(makeLocalFolder(drop));
    // The shell's host name is its own: only the path counts.
    model->handleCurrentDirectory(u"file://other.example"_s + remote.path() + u"/never/made"_s
                                  + u"/."_s.repeated(300) + u"/../../drop"_s);
    EXPECT_EQ(model->attachmentUploadFolder(), drop);
    model->startAttachmentUpload({TerminalAttachment::bytes("x", u"x.txt"_s)});
    model->handleCurrentDirectory(u"/tmp/\u202Etxt.exe"_s);
    EXPECT_EQ(model->attachmentUploadFolder(), drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isUploadingAttachment(); }, uploadTimeoutMs));
    EXPECT_EQ(alertTitle(), u"Attachment Uploaded"_s) << alertMessage().toStdString();
    EXPECT_EQ(alertMessage(), drop + u"/x.txt"_s);
    EXPECT_EQ(fileContents(drop + u"/x.txt"_s), "x");
    // Written out, so that it shows as it is.
    EXPECT_EQ(model->attachmentUploadFolder(), u"/tmp/\\u202Etxt.exe"_s);
}

// Progress runs across the batch; a name met twice is replaced and listed
// twice.
TEST_F(TerminalAttachmentUploadTest, ProgressReachesEachFilesEndAcrossTheBatch)
{
    open(accountKeyHost(12, u"Batch"_s, sshd()));
    reportFolder(remote.path());
    const QByteArray first = randomBytes(1 << 20, 1);
    const QByteArray second = randomBytes(1 << 20, 2);
    const QByteArray third = randomBytes(2 << 20, 3);
    QList<TerminalAttachment> attachments;
    for (const auto &[name, data] : {std::pair{u"one.bin"_s, first}, std::pair{u"same.bin"_s, second},
                                     std::pair{u"same.bin"_s, third}}) {
        const QString local = folder.filePath(QString::number(attachments.size()));
        ASSERT_TRUE(writeLocalFile(local, data));
        attachments.append(*TerminalAttachment::localFile(local, name));
    }
    ASSERT_TRUE(upload(attachments));
    EXPECT_EQ(alertTitle(), u"Attachments Uploaded"_s) << alertMessage().toStdString();
    const QString one = remote.filePath(u"one.bin"_s);
    const QString same = remote.filePath(u"same.bin"_s);
    EXPECT_EQ(model->attachmentAlertPaths(), (QStringList{one, same, same}));
    EXPECT_EQ(alertMessage(), one + u'\n' + same + u'\n' + same);
    EXPECT_EQ(fileContents(one), first);
    EXPECT_EQ(fileContents(same), third);
    EXPECT_TRUE(progress.contains(0.25)) << ::testing::PrintToString(progress);
    EXPECT_TRUE(progress.contains(0.5)) << ::testing::PrintToString(progress);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 1.0);
}

// A replaced file keeps its mode; a session killed mid-write fails the
// upload and leaves the old file whole, and so does a folder that takes no
// temporary (there is no one to ask whether to overwrite in place).
TEST_F(TerminalAttachmentUploadTest, ReplacingNeverLosesTheOldFile)
{
    open(accountKeyHost(13, u"Replace"_s, sshd()));
    reportFolder(remote.path());
    const QString target = remote.filePath(u"run.sh"_s);
    ASSERT_TRUE(writeLocalFile(target, "old"));
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0751), 0);
    ASSERT_TRUE(upload({TerminalAttachment::bytes("#!/bin/sh\n", u"run.sh"_s)}));
    EXPECT_EQ(fileContents(target), "#!/bin/sh\n");
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0751u);

    const QString big = folder.filePath(u"big"_s);
    ASSERT_TRUE(writeLocalFile(big, randomBytes(16 << 20, 4)));
    bool killed = false;
    QObject::connect(model.get(), &TerminalScreenModel::changed, [&] {
        if (model->attachmentUploadProgress() > 0 && !std::exchange(killed, true))
            SshdSessions::killAll(sshd().port());
    });
    ASSERT_TRUE(upload({*TerminalAttachment::localFile(big, u"run.sh"_s)}));
    EXPECT_TRUE(killed);
    EXPECT_EQ(alertTitle(), u"Upload Failed"_s);
    EXPECT_FALSE(alertMessage().isEmpty());
    EXPECT_TRUE(model->attachmentAlertPaths().isEmpty());
    EXPECT_EQ(fileContents(target), "#!/bin/sh\n");

    const QString locked = remote.filePath(u"locked"_s);
    ASSERT_TRUE(makeLocalFolder(locked));
    ASSERT_TRUE(writeLocalFile(locked + u"/theirs.txt"_s, "old text"));
    // The folder is root's; the file in it is the account's own.
    ASSERT_EQ(chown(QFile::encodeName(locked).constData(), 0, 0), 0);
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0755), 0);
    reportFolder(locked);
    ASSERT_TRUE(upload({TerminalAttachment::bytes("new", u"theirs.txt"_s)}));
    EXPECT_EQ(alertTitle(), u"Upload Failed"_s);
    EXPECT_EQ(alertMessage(),
              u"This folder doesn't allow a safe replace, so \u201C\u2068theirs.txt\u2069\u201D was left as it was."_s);
    EXPECT_EQ(fileContents(locked + u"/theirs.txt"_s), "old text");
}

// A reported folder that is a file, or that is gone, fails the upload
// with a message naming that folder and the file, where the server says
// only "No such file".
TEST_F(TerminalAttachmentUploadTest, AReportedFolderThatIsNoFolderIsNamed)
{
    open(accountKeyHost(18, u"No Folder"_s, sshd()));
    const QString file = remote.filePath(u"notes.txt"_s);
    const QString gone = remote.filePath(u"gone"_s);
    ASSERT_TRUE(writeLocalFile(file, "notes"));
    const auto quoted = [](const QString &text) { return u"\u201C\u2068"_s + text + u"\u2069\u201D"_s; };
    const struct
    {
        QString folder;
        QString message;
    } cases[] = {
        {file, quoted(file) + u" is not a folder on the server, so "_s + quoted(u"x.txt"_s)
                   + u" couldn't be written into it."_s},
        {gone, u"The folder "_s + quoted(gone) + u" doesn't exist on the server, so "_s + quoted(u"x.txt"_s)
                   + u" couldn't be written into it."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        reportFolder(c.folder);
        ASSERT_TRUE(upload({TerminalAttachment::bytes("x", u"x.txt"_s)}));
        EXPECT_EQ(alertTitle(), u"Upload Failed"_s);
        EXPECT_EQ(alertMessage(), c.message);
    }
    EXPECT_EQ(fileContents(file), "notes");
}

// The upload's own connection asks about an unknown key like the terminal
// does, and a rejection ends the upload.
TEST_F(TerminalAttachmentUploadTest, ARejectedHostKeyFailsTheUpload)
{
    open(accountKeyHost(14, u"Unknown"_s, sshd()), false);
    reportFolder(remote.path());
    model->startAttachmentUpload({TerminalAttachment::bytes("x", u"x.txt"_s)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasHostKeyPrompt(); }, uploadTimeoutMs));
    EXPECT_TRUE(model->hostKeyAlertMessage().contains(sshd().hostKeyFingerprint()));
    model->resolveHostKeyPrompt(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isUploadingAttachment(); }, uploadTimeoutMs));
    EXPECT_EQ(alertTitle(), u"Upload Failed"_s);
    EXPECT_EQ(alertMessage(), SSHConnectionError(SSHConnectionError::Kind::HostKeyRejected).errorDescription());
    EXPECT_FALSE(QFile::exists(remote.filePath(u"x.txt"_s)));
}

// The jump host was deleted: the upload fails closed, never directly.
TEST_F(TerminalAttachmentUploadTest, AMissingJumpHostFailsTheUpload)
{
    Host host = accountKeyHost(15, u"Behind"_s, sshd());
    host.jumpHostID = QUuid::createUuid();
    open(host);
    reportFolder(remote.path());
    ASSERT_TRUE(upload({TerminalAttachment::bytes("x", u"x.txt"_s)}));
    EXPECT_EQ(alertTitle(), u"Upload Failed"_s);
    EXPECT_EQ(alertMessage(), SSHConnectionError(SSHConnectionError::Kind::JumpHostMissing).errorDescription());
    EXPECT_FALSE(QFile::exists(remote.filePath(u"x.txt"_s)));
}

// A screen closed while its upload asks about the key: the question is
// rejected and nothing is written.
TEST_F(TerminalAttachmentUploadTest, AScreenThatIsGoneRejectsItsUploadsQuestion)
{
    open(accountKeyHost(16, u"Closed"_s, sshd()), false);
    reportFolder(remote.path());
    model->startAttachmentUpload({TerminalAttachment::bytes("x", u"x.txt"_s)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasHostKeyPrompt(); }, uploadTimeoutMs));
    model.reset();
    // The upload ends by itself: its connection goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return SshdSessions::processes(sshd().port()).isEmpty(); }, uploadTimeoutMs));
    EXPECT_FALSE(QFile::exists(remote.filePath(u"x.txt"_s)));
    EXPECT_EQ(pinnedFingerprint(testHostId(16)), std::nullopt);
}

// The person's Cancel, the session's close and the app's quit each end a
// running upload the same way, on a slow link where the answers to the
// cancelled write are still on their way long after the cancel: the write
// stops, what it made on the server goes while the server answers, the
// connection closes, and only then does the upload end (the close or the
// quit going on), with the file it was replacing whole and nothing partial
// beside it. Files written whole before the cancel are said.
TEST_F(TerminalAttachmentUploadTest, CancelCloseAndQuitEndTheUploadLeavingNothingHalfWritten)
{
    DelayRelay relay(sshd().port(), std::chrono::milliseconds(50));
    openThrough(relay, 19, u"Slow"_s);
    const QString kept = remote.filePath(u"kept.bin"_s);
    ASSERT_TRUE(writeLocalFile(kept, "the original"));
    const QString big = folder.filePath(u"big"_s);
    ASSERT_TRUE(writeLocalFile(big, randomBytes(32 << 20, 6)));
    const TerminalAttachment bigAttachment = *TerminalAttachment::localFile(big, u"kept.bin"_s);
    const auto onlyTheOriginal = [&] {
        return remoteNames() == QStringList{u"kept.bin"_s} && fileContents(kept) == "the original";
    };
    bool cleanAtTheEnd = false;
    int closes = 0;
    int quits = 0;
    QObject::connect(model.get(), &TerminalScreenModel::closeRequested, [&] {
        ++closes;
        cleanAtTheEnd = onlyTheOriginal();
    });
    QObject::connect(model.get(), &TerminalScreenModel::quitAllowed, [&] {
        ++quits;
        cleanAtTheEnd = onlyTheOriginal();
    });
    // Starts the batch and acts once, as the upload passes `past` of it.
    const auto uploadActingAt = [&](const QList<TerminalAttachment> &batch, double past, std::function<void()> act) {
        const QMetaObject::Connection acting = QObject::connect(
            model.get(), &TerminalScreenModel::changed, model.get(), [this, past, act, acted = false]() mutable {
                if (model->isUploadingAttachment() && model->attachmentUploadProgress() > past
                    && !std::exchange(acted, true))
                    act();
            });
        const bool ended = upload(batch);
        QObject::disconnect(acting);
        return ended;
    };

    // Cancel: the card stays, cancelling, until what the write made is gone.
    ASSERT_TRUE(uploadActingAt({bigAttachment}, 0, [&] {
        model->cancelAttachmentUpload();
        EXPECT_TRUE(model->isCancellingAttachmentUpload());
        EXPECT_TRUE(model->isUploadingAttachment());
    }));
    EXPECT_FALSE(model->isCancellingAttachmentUpload());
    EXPECT_TRUE(onlyTheOriginal()) << remoteNames().join(u", "_s).toStdString();
    EXPECT_FALSE(model->attachmentAlert().has_value()) << alertTitle().toStdString();

    // A file written whole before the cancel stays, and is said.
    const QString first = remote.filePath(u"first.txt"_s);
    ASSERT_TRUE(uploadActingAt({TerminalAttachment::bytes("first", u"first.txt"_s), bigAttachment}, 0.001,
                               [&] { model->cancelAttachmentUpload(); }));
    EXPECT_EQ(alertTitle(), u"Upload Cancelled"_s);
    EXPECT_EQ(alertMessage(), u"This file was uploaded before the cancel:\n"_s + first);
    EXPECT_EQ(model->attachmentAlertPaths(), QStringList{first});
    EXPECT_EQ(fileContents(first), "first");
    model->dismissAttachmentAlert();
    ASSERT_TRUE(QFile::remove(first));

    // The session's close waits for the upload's end, and says nothing.
    ASSERT_TRUE(uploadActingAt({bigAttachment}, 0, [&] {
        model->closeSession();
        EXPECT_EQ(closes, 0);
        EXPECT_EQ(model->status(), u"closing"_s);
    }));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(cleanAtTheEnd) << remoteNames().join(u", "_s).toStdString();
    EXPECT_FALSE(model->attachmentAlert().has_value());

    // So does a quit.
    EXPECT_TRUE(model->allowsQuit());
    cleanAtTheEnd = false;
    ASSERT_TRUE(uploadActingAt({bigAttachment}, 0, [&] { EXPECT_FALSE(model->allowsQuit()); }));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(cleanAtTheEnd) << remoteNames().join(u", "_s).toStdString();
    EXPECT_TRUE(model->allowsQuit());
    EXPECT_EQ(quits, 1);
}

// A cancel while the upload's connection asks about the host key takes the
// question down with it.
TEST_F(TerminalAttachmentUploadTest, ACancelTakesTheUploadsQuestionDown)
{
    open(accountKeyHost(20, u"Asking"_s, sshd()), false);
    reportFolder(remote.path());
    model->startAttachmentUpload({TerminalAttachment::bytes("x", u"x.txt"_s)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasHostKeyPrompt(); }, uploadTimeoutMs));
    model->cancelAttachmentUpload();
    EXPECT_FALSE(model->hasHostKeyPrompt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isUploadingAttachment(); }, uploadTimeoutMs));
    EXPECT_FALSE(model->attachmentAlert().has_value()) << alertTitle().toStdString();
    EXPECT_FALSE(QFile::exists(remote.filePath(u"x.txt"_s)));
    EXPECT_EQ(pinnedFingerprint(testHostId(20)), std::nullopt);
}

// A close waits for a cancelled upload only so long: a link that carries
// nothing more is waited for no longer than uploadEndWaitLimit, then the
// upload's session is cut off, and the next session to the server removes
// the temporary it left.
TEST_F(TerminalAttachmentUploadTest, ACloseWaitsForAStalledUploadOnlySoLong)
{
    ManualScheduler scheduler;
    model = std::make_unique<TerminalScreenModel>(scheduler);
    model->setHostStore(&device.store);
    DelayRelay relay(sshd().port(), std::chrono::milliseconds(20));
    openThrough(relay, 21, u"Stalled"_s);
    const QString big = folder.filePath(u"big"_s);
    ASSERT_TRUE(writeLocalFile(big, randomBytes(16 << 20, 8)));
    int closes = 0;
    bool held = false;
    QObject::connect(model.get(), &TerminalScreenModel::closeRequested, [&] { ++closes; });
    QObject::connect(model.get(), &TerminalScreenModel::changed, model.get(), [&] {
        if (model->isUploadingAttachment() && model->attachmentUploadProgress() > 0 && !std::exchange(held, true)) {
            relay.hold();
            model->closeSession();
        }
    });
    model->startAttachmentUpload({*TerminalAttachment::localFile(big, u"big.bin"_s)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, uploadTimeoutMs));
    EXPECT_EQ(closes, 0);
    scheduler.advance(TerminalScreenModel::uploadEndWaitLimit - std::chrono::milliseconds(1));
    EXPECT_EQ(closes, 0);
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(model->isUploadingAttachment());
    ASSERT_EQ(remoteNames().size(), 1) << "the temporary of the write that was cut off";
    EXPECT_TRUE(remoteNames().first().startsWith(u".big.bin"_s)) << remoteNames().first().toStdString();

    relay.release();
    ASSERT_TRUE(upload({TerminalAttachment::bytes("small", u"small.txt"_s)}));
    EXPECT_EQ(alertTitle(), u"Attachment Uploaded"_s) << alertMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return remoteNames() == QStringList{u"small.txt"_s}; }, uploadTimeoutMs))
        << remoteNames().join(u", "_s).toStdString();
}
