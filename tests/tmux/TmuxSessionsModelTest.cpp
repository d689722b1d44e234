#include "secrets/KeychainSecrets.h"
#include "stores/LastTmuxSession.h"
#include "ssh/SSHConnectionError.h"
#include "tmux/TmuxManagerError.h"
#include "tmux/TmuxSessionsModel.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/ScriptedUserPresence.h"
#include "support/ScriptedTmux.h"
#include "support/SshdFixture.h"
#include "support/AccountFolder.h"
#include "support/HostFixtures.h"
#include "support/ReservedLoopbackPort.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/SshdTestSuite.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class TmuxSessionsModelTest : public SshdTestSuite
{
protected:
    void TearDown() override { sshd().tmux({u"kill-server"_s}); }

    void startSessions(const QStringList &names)
    {
        for (const QString &name : names)
            ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, name}));
    }

    // A model whose host's key is trusted already, so nothing is asked.
    std::unique_ptr<TmuxSessionsModel> trustedModel(uint id, const SshdFixture &server = sshd())
    {
        return trustedModel(accountKeyHost(id, u"Box"_s, server));
    }

    std::unique_ptr<TmuxSessionsModel> trustedModel(const Host &host, const std::optional<Host> &jumpHost = std::nullopt)
    {
        auto model = std::make_unique<TmuxSessionsModel>(host, jumpHost);
        QObject::connect(model.get(), &TmuxSessionsModel::hostKeyQuestionChanged, model.get(), [raw = model.get()] {
            if (raw->hasHostKeyQuestion())
                raw->resolveHostKeyPrompt(HostKeyTrustDecision::Trust);
        });
        return model;
    }

    static QStringList names(const TmuxSessionsModel &model)
    {
        QStringList result;
        for (const TmuxSession &session : model.sessions())
            result.append(session.name);
        return result;
    }

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
};

} // namespace

TEST_F(TmuxSessionsModelTest, SortsByNameIgnoringCaseAndKeepsServerOrderForTies)
{
    startSessions({u"beta"_s, u"alpha"_s, u"Alpha"_s});
    auto model = trustedModel(1);
    QCoro::waitFor(model->refresh());
    EXPECT_TRUE(model->didLoadOnce());
    EXPECT_FALSE(model->hasErrorMessage()) << model->errorMessage().toStdString();
    // tmux lists "Alpha" before "alpha"; the stable sort keeps that.
    EXPECT_EQ(names(*model), (QStringList{u"Alpha"_s, u"alpha"_s, u"beta"_s}));
}

// An unanswered host-key question holds the first listing open, so the model
// is busy for as long as the test wishes.
TEST_F(TmuxSessionsModelTest, RefusesChangesWhileBusyAndRejectsADisplacedQuestion)
{
    auto model = std::make_unique<TmuxSessionsModel>(accountKeyHost(2, u"Box"_s, sshd()), std::nullopt);
    auto listing = model->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasHostKeyQuestion(); }, 20000));
    EXPECT_TRUE(model->isBusy());
    EXPECT_FALSE(QCoro::waitFor(model->createSession(u"x"_s)));
    EXPECT_EQ(model->busyMessage(), QString());
    EXPECT_FALSE(model->hasErrorMessage());

    // A newer question displaces the open one, which is rejected.
    QFuture<HostKeyTrustDecision> displaced = model->requestTrust(model->pendingHostKeyPrompt()->context, u"SHA256:old"_s);
    QFuture<HostKeyTrustDecision> newest = model->requestTrust(model->pendingHostKeyPrompt()->context, u"SHA256:new"_s);
    ASSERT_TRUE(displaced.isFinished());
    EXPECT_EQ(displaced.result(), HostKeyTrustDecision::Reject);
    EXPECT_FALSE(newest.isFinished());
    model->resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
    QCoro::waitFor(listing);
    EXPECT_TRUE(model->didLoadOnce());
    EXPECT_TRUE(model->hasErrorMessage());
    EXPECT_FALSE(model->isCredentialError());
    EXPECT_TRUE(model->sessions().isEmpty());
}

// The screen's hint at the credentials follows only failures that they may
// cause, on the host or on its jump host: not a refused connection, nor a
// jump host that has one of its own.
TEST_F(TmuxSessionsModelTest, TheCredentialsHintFollowsOnlyWhatCredentialsCause)
{
    const ReservedLoopbackPort nothingListens;
    const QString account = sshd().account().name();
    const Host wrongPassword = passwordHost(21, u"Wrong"_s, sshd(), account, u"not the password"_s);
    Host closed = accountKeyHost(20, u"Closed"_s, sshd());
    closed.port = nothingListens.port();
    Host throughWrongJump = accountKeyHost(22, u"Box"_s, sshd());
    throughWrongJump.jumpHostID = wrongPassword.id;
    Host chainedJump = accountKeyHost(23, u"Jump"_s, sshd());
    chainedJump.jumpHostID = testHostId(24);
    Host throughChain = accountKeyHost(25, u"Box"_s, sshd());
    throughChain.jumpHostID = chainedJump.id;
    const struct
    {
        const char *name;
        Host host;
        std::optional<Host> jumpHost;
        bool hinted;
    } rows[] = {
        {"a refused connection", closed, std::nullopt, false},
        {"a wrong password", wrongPassword, std::nullopt, true},
        {"a wrong password on the jump host", throughWrongJump, wrongPassword, true},
        {"a jump host with one of its own", throughChain, chainedJump, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto model = trustedModel(row.host, row.jumpHost);
        QCoro::waitFor(model->refresh());
        ASSERT_TRUE(model->hasErrorMessage());
        EXPECT_EQ(model->isCredentialError(), row.hinted) << model->errorMessage().toStdString();
    }
}

// A tmux that prints too much fails by itself, and its message says so.
TEST_F(TmuxSessionsModelTest, TmuxsOwnFailureIsNotACredentialError)
{
    ScriptedTmux scripted;
    ASSERT_TRUE(scripted.setBody("head -c 20971520 /dev/urandom"));
    SshdFixture server(scripted.sshdConfig());
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    auto model = trustedModel(4, server);
    QCoro::waitFor(model->refresh());
    EXPECT_EQ(model->errorMessage(), TmuxManagerError(TmuxManagerError::Kind::tooMuchOutput).errorDescription());
    EXPECT_FALSE(model->isCredentialError());
}

// A jump host with one of its own is refused, not dialled directly.
TEST_F(TmuxSessionsModelTest, AJumpHostWithOneOfItsOwnIsRefused)
{
    Host jump = accountKeyHost(6, u"Jump"_s, sshd());
    jump.jumpHostID = testHostId(7);
    Host host = accountKeyHost(8, u"Box"_s, sshd());
    host.jumpHostID = jump.id;
    TmuxSessionsModel model(host, jump);
    QCoro::waitFor(model.refresh());
    EXPECT_EQ(model.errorMessage(), SSHConnectionError::jumpHostChained(u"Box"_s, u"Jump"_s).errorDescription());
    EXPECT_FALSE(model.hasHostKeyQuestion());
}

// The person's listing while a quiet one runs takes its answer: the server
// runs one command at a time, and a second listing queued behind a tmux
// that hangs would make the person wait it out twice.
TEST_F(TmuxSessionsModelTest, ARefreshDuringAQuietListingRunsTmuxOnce)
{
    ScriptedTmux scripted;
    const AccountFolder notes;
    ASSERT_TRUE(notes.isValid());
    const QString starts = notes.filePath(u"starts"_s);
    SshdFixture server(scripted.sshdConfig());
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    auto model = trustedModel(9, server);
    ASSERT_TRUE(scripted.setBody("exit 0"));
    QCoro::waitFor(model->refresh());
    ASSERT_TRUE(model->didLoadOnce() && !model->hasErrorMessage()) << model->errorMessage().toStdString();

    ASSERT_TRUE(scripted.setBody("echo started >> '" + QFile::encodeName(starts) + "'; sleep 2"));
    QCoro::Task<> quiet = model->listQuietly();
    QCoro::waitFor(model->refresh());
    QCoro::waitFor(std::move(quiet));
    QFile log(starts);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("started\n"));
    EXPECT_FALSE(model->hasErrorMessage()) << model->errorMessage().toStdString();
}

TEST_F(TmuxSessionsModelTest, KeepsTheRememberedSessionInStep)
{
    startSessions({u"old"_s, u"other"_s});
    auto model = trustedModel(3);
    const QUuid hostID = model->host().id;
    QCoro::waitFor(model->refresh());
    rememberLastTmuxSession(u"old"_s, hostID);
    const auto named = [&](const QString &name) { return TmuxSession{name, 1, false, std::nullopt}; };

    ASSERT_TRUE(QCoro::waitFor(model->renameSession(named(u"other"_s), u"my new"_s)));
    EXPECT_EQ(names(*model), (QStringList{u"mynew"_s, u"old"_s}));
    EXPECT_EQ(lastTmuxSession(hostID), u"old"_s);
    ASSERT_TRUE(QCoro::waitFor(model->renameSession(named(u"old"_s), u"x y"_s)));
    EXPECT_EQ(lastTmuxSession(hostID), u"xy"_s);
    ASSERT_TRUE(QCoro::waitFor(model->killSession(named(u"mynew"_s))));
    EXPECT_EQ(lastTmuxSession(hostID), u"xy"_s);

    // Gone behind the model's back: the kill fails and forgets nothing.
    ASSERT_TRUE(sshd().tmux({u"kill-session"_s, u"-t"_s, u"=xy"_s}));
    EXPECT_FALSE(QCoro::waitFor(model->killSession(named(u"xy"_s))));
    EXPECT_TRUE(model->hasErrorMessage());
    EXPECT_EQ(model->busyMessage(), QString());
    EXPECT_EQ(lastTmuxSession(hostID), u"xy"_s);

    startSessions({u"xy"_s});
    ASSERT_TRUE(QCoro::waitFor(model->killSession(named(u"xy"_s))));
    EXPECT_EQ(lastTmuxSession(hostID), std::nullopt);
}

// A host whose key is read only once the person confirmed it is them: only
// the person's own listings ask. One in the background (a list following
// its server) runs on the open connection; without one it waits for the
// person and changes nothing. A cancelled confirmation says so, with no
// hint at the credentials.
TEST_F(TmuxSessionsModelTest, OnlyThePersonsListingsAskForConfirmation)
{
    ScriptedUserPresence presence;
    startSessions({u"work"_s});
    Host host = accountKeyHost(5, u"Vault"_s, sshd());
    host.requireBiometrics = true;
    KeychainSecrets::save(sshd().clientPrivateKey(), KeychainSecrets::account(host.id, KeychainSecretKind::privateKey),
                          true, true);
    auto model = trustedModel(host);
    QCoro::waitFor(model->refresh());
    EXPECT_EQ(names(*model), QStringList{u"work"_s}) << model->errorMessage().toStdString();
    EXPECT_EQ(presence.reasons().size(), 1);

    startSessions({u"more"_s});
    QCoro::waitFor(model->listQuietly());
    EXPECT_EQ(names(*model), (QStringList{u"more"_s, u"work"_s}));

    ASSERT_GT(SshdSessions::killAll(sshd().port()), 0);
    startSessions({u"third"_s});
    QCoro::waitFor(model->listQuietly());
    QCoro::waitFor(model->followDetach(u"work"_s));
    QCoro::waitFor(model->refresh(TmuxCommandOrigin::Background));
    EXPECT_TRUE(model->isWaitingForPerson());
    EXPECT_FALSE(model->hasErrorMessage()) << model->errorMessage().toStdString();
    EXPECT_EQ(names(*model), (QStringList{u"more"_s, u"work"_s}));
    EXPECT_EQ(presence.reasons().size(), 1);

    presence.setAnswer(UserPresence::Answer::Cancelled);
    QCoro::waitFor(model->refresh());
    EXPECT_EQ(presence.reasons().size(), 2);
    EXPECT_EQ(model->errorMessage(),
              SSHConnectionError(SSHConnectionError::Kind::PresenceCheckCancelled).errorDescription());
    EXPECT_FALSE(model->isCredentialError());
    presence.setAnswer(UserPresence::Answer::Confirmed);
    QCoro::waitFor(model->refresh());
    EXPECT_FALSE(model->isWaitingForPerson());
    EXPECT_EQ(names(*model), (QStringList{u"more"_s, u"third"_s, u"work"_s}));
    EXPECT_EQ(presence.reasons().size(), 3);
}

// A server that signs the account in and then opens no session: sshd's
// MaxSessions 0 refuses it, and its refusal is quoted; sshd with a chroot
// folder it may not use closes the connection, and says so. Neither gets a
// hint at the credentials.
TEST_F(TmuxSessionsModelTest, ARefusedSessionIsNotTakenForWrongCredentials)
{
    QTemporaryDir chroot;
    ASSERT_TRUE(chroot.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(chroot.path()).constData(), sshd().account().uid(), gid_t(-1)), 0);
    const struct
    {
        const char *name;
        QStringList config;
        QString message;
    } cases[] = {
        {"no sessions", {u"MaxSessions 0"_s}, u"The server signed you in but refused to open a session ("_s},
        {"a chroot folder of someone else's", {u"ChrootDirectory "_s + chroot.path()},
         SSHConnectionError::closedWhileOpeningSession({}).errorDescription()},
    };
    uint id = 6;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SshdFixture server(c.config);
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        auto model = trustedModel(id++, server);
        QCoro::waitFor(model->refresh());
        EXPECT_TRUE(model->errorMessage().startsWith(c.message)) << model->errorMessage().toStdString();
        EXPECT_FALSE(model->isCredentialError());
    }
}
