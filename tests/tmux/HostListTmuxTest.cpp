#include "hosts/HostListModel.h"
#include "secrets/KeychainSecrets.h"
#include "stores/LastTmuxSession.h"
#include "common/UuidText.h"
#include "ssh/SSHConnection.h"
#include "ssh/SSHConnectionWorker.h"
#include "tmux/TmuxManager.h"
#include "tmux/TmuxSessionsModel.h"
#include "support/HostKeyQuestions.h"
#include "support/HostScreensEnvironment.h"
#include "support/ScriptedTmux.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdTestSuite.h"
#include "support/TaskOutcome.h"
#include "support/TerminalRecorder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The host list over a host on the test sshd whose key is pinned already,
// so that listing its sessions asks nothing.
class HostListTmuxTest : public SshdTestSuite
{
protected:
    void TearDown() override { sshd().tmux({u"kill-server"_s}); }

    Host savedTmuxHost(uint id, const SshdFixture &server = sshd())
    {
        Host host = accountKeyHost(id, u"Box"_s, server);
        host.attachTmux = true;
        KeychainSecrets::save(server.hostKeyFingerprint(),
                              KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
        env.hosts().upsert(host);
        list.setStore(&env.hosts());
        return env.hosts().hosts().constFirst();
    }

    // Expands the host's row and waits for its first listing.
    TmuxSessionsModel *expanded(const Host &host)
    {
        const QString id = UuidText::toString(host.id);
        list.toggleSessions(id);
        TmuxSessionsModel *model = list.sessionsModel(id);
        EXPECT_TRUE(model && QTest::qWaitFor([&] { return model->didLoadOnce() && !model->isLoading(); }, 30000));
        return model;
    }

    static AttachTarget target(const QSignalSpy &spy) { return spy.last().first().value<AttachTarget>(); }

    // Attaches the listed session from the list, as its Attach does, and
    // connects the terminal that opens for it.
    std::unique_ptr<SSHConnection> attachedTerminal(const Host &host, const QString &name, TerminalRecorder &recorder)
    {
        QSignalSpy opened(&list, &HostListModel::openTerminalSession);
        list.attachSession(UuidText::toString(host.id), name);
        EXPECT_EQ(opened.size(), 1);
        if (opened.isEmpty())
            return nullptr;
        auto terminal = std::make_unique<SSHConnection>(target(opened).host, std::nullopt,
                                                        target(opened).sessionOverride, recorder.outputHandler(),
                                                        recorder.closeHandler(), questions.handler());
        EXPECT_EQ(TerminalRecorder::errorOf(terminal->connect(80, 24)), std::nullopt);
        return terminal;
    }

    HostScreensEnvironment env;
    HostListModel list;
    HostKeyQuestions questions;
};

} // namespace

TEST_F(HostListTmuxTest, CreateAndAttachAttachesAfterTheRowCollapsed)
{
    const Host host = savedTmuxHost(1);
    TmuxSessionsModel *model = expanded(host);
    ASSERT_TRUE(model);
    QSignalSpy opened(&list, &HostListModel::openTerminalSession);
    model->createAndAttach(u"new one"_s);
    list.toggleSessions(UuidText::toString(host.id));
    ASSERT_TRUE(opened.wait(30000));
    EXPECT_EQ(target(opened).sessionOverride, u"newone"_s);
    EXPECT_TRUE(target(opened).isNewTmuxSession);
    EXPECT_EQ(lastTmuxSession(host.id), u"newone"_s);
    EXPECT_TRUE(sshd().tmux({u"has-session"_s, u"-t"_s, u"=newone"_s}));
}

// A listed name is attached and remembered as listed, so the next plain
// connect attaches the same session; and the list shows it attached without
// being refreshed by hand.
TEST_F(HostListTmuxTest, AnAttachedSessionIsRememberedAsListedAndShowsAsAttached)
{
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"my session"_s}));
    const Host host = savedTmuxHost(2);
    TmuxSessionsModel *model = expanded(host);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->sessions().size(), 1);
    EXPECT_FALSE(model->sessions().first().attached);

    QSignalSpy opened(&list, &HostListModel::openTerminalSession);
    list.attachSession(UuidText::toString(host.id), u"my session"_s);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(target(opened).isNewTmuxSession);
    EXPECT_EQ(lastTmuxSession(host.id), u"my session"_s);
    EXPECT_EQ(SSHConnectionWorker::tmuxSessionName(host, std::nullopt), u"my session"_s);

    TerminalRecorder recorder;
    SSHConnection terminal(target(opened).host, std::nullopt, target(opened).sessionOverride,
                           recorder.outputHandler(), recorder.closeHandler(), questions.handler());
    ASSERT_EQ(TerminalRecorder::errorOf(terminal.connect(80, 24)), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !model->sessions().isEmpty() && model->sessions().first().attached; }, 20000))
        << recorder.output().toStdString();
    EXPECT_EQ(model->sessions().size(), 1);
}

// A listed name holding a control character is never typed into the
// terminal's shell, where a Ctrl-U in it would erase the attach line before
// it and leave the rest of the name to run: the terminal says that the
// session was not attached, and the shell runs nothing else.
TEST_F(HostListTmuxTest, ANameWithAControlCharacterIsNeverTypedIntoTheShell)
{
    ScriptedTmux scripted;
    const QString sep = TmuxManager::fieldSeparator;
    ASSERT_TRUE(scripted.setBody((u"printf 'aakill\\025touch ~/pwned #"_s + sep + u"1"_s + sep + u"0\\n'"_s).toUtf8()));
    SshdFixture server(scripted.sshdConfig());
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QString marker = server.account().home() + u"/pwned"_s;
    QFile::remove(marker);
    const Host host = savedTmuxHost(3, server);
    TmuxSessionsModel *model = expanded(host);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->sessions().size(), 1);
    const QString name = model->sessions().first().name;
    ASSERT_EQ(name, u"aakill\u0015touch ~/pwned #"_s);

    TerminalRecorder recorder;
    const auto terminal = attachedTerminal(host, name, recorder);
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(recorder.waitForOutput("Ottavel: this tmux session's name holds a control character"))
        << recorder.output().toStdString();
    terminal->send("echo fine$((40+2))\n");
    EXPECT_TRUE(recorder.waitForOutput("fine42")) << recorder.output().toStdString();
    EXPECT_FALSE(QFile::exists(marker));
}

// tmux keeps a name's control characters written out ("evil\001name"), and
// writes out again a name given to attach: the attach never passes such a
// name (it would make a new session beside it) and says why instead; a
// rename in the list reaches the session and makes it attachable.
TEST_F(HostListTmuxTest, ANameTmuxWroteOutIsNotAttached)
{
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"evil\u0001name\u202E"_s}));
    const QString evil = u"evil\\001name\u202E"_s;
    const Host host = savedTmuxHost(4);
    TmuxSessionsModel *model = expanded(host);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->sessions().size(), 1);
    EXPECT_EQ(model->sessions().first().name, evil);

    TerminalRecorder recorder;
    const auto terminal = attachedTerminal(host, evil, recorder);
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(recorder.waitForOutput("was not attached")) << recorder.output().toStdString();
    const auto sessions = [&] {
        return sshd().tmux({u"list-sessions"_s, u"-F"_s, u"#{session_name}"_s}).value_or(QString()).trimmed();
    };
    EXPECT_EQ(sessions(), evil);

    // The list follows the attach for a while, and takes no change meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBusy(); }, 30000));
    EXPECT_TRUE(awaitTask(model->renameSession(model->sessions().first(), u"plain"_s)).value.value_or(false));
    EXPECT_EQ(sessions(), u"plain"_s);
}

// A listing that fails leaves no count from an earlier one on the row, as
// if those sessions ran now: the row shows none until a listing succeeds.
TEST_F(HostListTmuxTest, AFailedListingLeavesNoCountFromBefore)
{
    ScriptedTmux scripted;
    const QString sep = TmuxManager::fieldSeparator;
    const QByteArray listing =
        (u"printf 'a"_s + sep + u"1"_s + sep + u"0\\nb"_s + sep + u"1"_s + sep + u"0\\n'"_s).toUtf8();
    ASSERT_TRUE(scripted.setBody(listing));
    SshdFixture server(scripted.sshdConfig());
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const Host host = savedTmuxHost(4, server);
    TmuxSessionsModel *model = expanded(host);
    ASSERT_TRUE(model);
    const auto shownCount = [&] { return list.data(list.index(0), HostListModel::SessionCountRole).toInt(); };
    EXPECT_EQ(shownCount(), 2);

    const auto listAgain = [&] {
        model->reload();
        return QTest::qWaitFor([&] { return !model->isLoading(); }, 30000);
    };
    ASSERT_TRUE(scripted.setBody("echo 'lost server' >&2; exit 1"));
    ASSERT_TRUE(listAgain());
    EXPECT_TRUE(model->hasErrorMessage());
    EXPECT_EQ(shownCount(), -1);

    ASSERT_TRUE(scripted.setBody(listing));
    ASSERT_TRUE(listAgain());
    EXPECT_FALSE(model->hasErrorMessage());
    EXPECT_EQ(shownCount(), 2);
}

// When a terminal on the host ends, the open list follows without a Refresh:
// its session no longer shows as attached, and a name it was given meanwhile
// shows; coming back to the list shows what changed too.
TEST_F(HostListTmuxTest, TheListFollowsWhatTerminalsDid)
{
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"work"_s}));
    const Host host = savedTmuxHost(4);
    const QString hostID = UuidText::toString(host.id);
    TmuxSessionsModel *model = expanded(host);
    ASSERT_TRUE(model);
    const auto listed = [&] {
        QStringList rows;
        for (const TmuxSession &session : model->sessions())
            rows.append(session.name + (session.attached ? u" attached"_s : QString()));
        return rows;
    };

    QSignalSpy opened(&list, &HostListModel::openTerminalSession);
    list.attachSession(hostID, u"work"_s);
    ASSERT_EQ(opened.size(), 1);
    TerminalRecorder recorder;
    auto terminal = std::make_unique<SSHConnection>(target(opened).host, std::nullopt, target(opened).sessionOverride,
                                                    recorder.outputHandler(), recorder.closeHandler(),
                                                    questions.handler());
    ASSERT_EQ(TerminalRecorder::errorOf(terminal->connect(80, 24)), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u"work attached"_s}; }, 30000))
        << listed().join(u", "_s).toStdString();

    ASSERT_TRUE(sshd().tmux({u"rename-session"_s, u"-t"_s, u"=work"_s, u"--"_s, u"renamed"_s}));
    list.refreshShownSessions();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u"renamed attached"_s}; }, 30000))
        << listed().join(u", "_s).toStdString();

    ASSERT_TRUE(TerminalRecorder::waitFor(terminal->disconnect()));
    terminal.reset();
    list.terminalSessionEnded(hostID, u"renamed"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u"renamed"_s}; }, 30000))
        << listed().join(u", "_s).toStdString();
}

// A list on screen lists again every few seconds: what another client did
// shows, with no banner and no button held while it lists.
TEST_F(HostListTmuxTest, AQuietListingShowsWhatOthersDid)
{
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"work"_s}));
    TmuxSessionsModel *model = expanded(savedTmuxHost(5));
    ASSERT_TRUE(model);
    const auto names = [&] {
        QStringList rows;
        for (const TmuxSession &session : model->sessions())
            rows.append(session.name);
        return rows;
    };
    ASSERT_EQ(names(), QStringList{u"work"_s});
    bool heldTheScreen = false;
    QObject::connect(model, &TmuxSessionsModel::stateChanged, model, [&] { heldTheScreen |= model->isBusy(); });

    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"other"_s}));
    model->relistQuietly();
    EXPECT_TRUE(QTest::qWaitFor([&] { return names() == QStringList{u"other"_s, u"work"_s}; }, 30000))
        << names().join(u", "_s).toStdString();
    EXPECT_FALSE(heldTheScreen);
    EXPECT_FALSE(model->hasErrorMessage());
}
