#include "stores/LastTmuxSession.h"
#include "ssh/SSHCommandError.h"
#include "ssh/SSHConnection.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/ShellQuoting.h"
#include "terminal/TerminalEmulator.h"
#include "tmux/TmuxManager.h"
#include "tmux/TmuxManagerError.h"
#include "support/AccountFolder.h"
#include "support/FutureOutcome.h"
#include "support/HostKeyQuestions.h"
#include "support/LocalAccount.h"
#include "support/OneChannelSshd.h"
#include "support/ScopedLocalAccount.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/ScriptedTmux.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/SshdTestSuite.h"
#include "support/TerminalRecorder.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>


using namespace Qt::StringLiterals;

namespace {

// For a login, a tmux command or a session's end, whatever else the machine
// is doing.
constexpr int commandTimeoutMs = 60000;

// Names that a shell would read as code, quotes, globs or options, and ones
// tmux would read as a target pattern. (tmux 3.3a itself reads a target that
// begins with "$" as a session id, so such a name cannot be targeted at all,
// lists a backslash doubled, and attaches "=x" as the exact name "x".)
const QStringList hostileNames{u"it's"_s, u"a b"_s, u"x$(touch M)"_s, u"`touch M`"_s, u";touch M"_s, u"\"q\""_s,
                               u"w*"_s, u"-t"_s, u"=x"_s, u"\u00e9"_s, u"bang!x"_s};

QString outputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList loginShells()
{
    QStringList shells;
    for (const QString &shell : {u"/bin/sh"_s, u"/bin/bash"_s, u"/usr/bin/zsh"_s, u"/usr/bin/fish"_s, u"/usr/bin/tcsh"_s}) {
        if (QFile::exists(shell))
            shells.append(shell);
    }
    return shells;
}

QStringList names(const QList<TmuxSession> &sessions)
{
    QStringList result;
    for (const TmuxSession &session : sessions)
        result.append(session.name);
    return result;
}

} // namespace

TEST(TmuxManagerTextTest, ParsesListingLines)
{
    const auto created = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QString sep = TmuxManager::fieldSeparator;
    const struct
    {
        QString line;
        std::optional<TmuxSession> expected;
    } rows[] = {
        {u"work"_s + sep + u"3"_s + sep + u"1"_s + sep + u"1700000000"_s, TmuxSession{u"work"_s, 3, true, created}},
        {u"work\u001f3\u001f1\u001f1700000000"_s, TmuxSession{u"work"_s, 3, true, created}},
        {u"work"_s + sep + u"3"_s, std::nullopt},
        {sep + u"3"_s + sep + u"1"_s, std::nullopt},
        {u"w"_s + sep + sep + u"2"_s + sep, TmuxSession{u"w"_s, 1, true, std::nullopt}},
        {u"w"_s + sep + u"x"_s + sep + u"yes"_s + sep + u"abc"_s, TmuxSession{u"w"_s, 1, false, std::nullopt}},
        {u"w"_s + sep + u"0"_s + sep + u"0"_s + sep + u" 1700000000"_s, TmuxSession{u"w"_s, 0, false, created}},
        {u" a b "_s + sep + u"1"_s + sep + u"0"_s, TmuxSession{u" a b "_s, 1, false, std::nullopt}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        EXPECT_EQ(TmuxManager::parseFormattedLine(row.line), row.expected);
    }
    EXPECT_EQ(TmuxManager::parseLsLine(u"work: 1 windows (created Tue Jan  2 10:00:00 2024) (attached)"_s),
              (TmuxSession{u"work"_s, 1, true, std::nullopt}));
    EXPECT_EQ(TmuxManager::parseLsLine(u"work: 1 panes"_s), std::nullopt);
    EXPECT_EQ(TmuxManager::parseLsLine(u"work: x windows"_s), std::nullopt);
    // The plain form is read only when no line is formatted.
    const QString mixed = u"a"_s + sep + u"1"_s + sep + u"0"_s + u"\nb: 2 windows\n"_s;
    EXPECT_EQ(names(TmuxManager::parseListing(mixed)), QStringList{u"a"_s});
    EXPECT_EQ(names(TmuxManager::parseListing(u"b: 2 windows\r\n"_s)), QStringList{u"b"_s});
    EXPECT_TRUE(TmuxManager::parseListing(u"\n\r\n\u2028\n"_s).isEmpty());
    // A name may hold the line breaks that no shell or tmux ends a line at.
    EXPECT_EQ(TmuxManager::outputLines(u"a\r\nb\u2029c\u0085\u000bd\u000c\re\n"_s),
              (QStringList{u"a"_s, u"b\u2029c\u0085\u000bd\u000c"_s, u"e"_s}));
    EXPECT_EQ(names(TmuxManager::parseListing(u"nl\u000bvt"_s + sep + u"1"_s + sep + u"0\n"_s)),
              QStringList{u"nl\u000bvt"_s});
}

TEST(TmuxManagerTextTest, SendsListedNamesExactlyAndChosenNamesSanitised)
{
    EXPECT_EQ(TmuxManager::killArguments(u"it's"_s), (QStringList{u"kill-session"_s, u"-t"_s, u"=it's"_s}));
    EXPECT_EQ(TmuxManager::createArguments(u"my session!"_s),
              (QStringList{u"new-session"_s, u"-d"_s, u"-s"_s, u"mysession"_s}));
    EXPECT_EQ(TmuxManager::createArguments(u"?!"_s), (QStringList{u"new-session"_s, u"-d"_s, u"-s"_s, u"main"_s}));
    EXPECT_EQ(TmuxManager::renameArguments(u"old one"_s, u"-t"_s),
              (QStringList{u"rename-session"_s, u"-t"_s, u"=old one"_s, u"--"_s, u"-t"_s}));
}

// Every login shell hands the script to /bin/sh with the same bytes.
TEST(TmuxManagerTextTest, EveryLoginShellPassesTheScriptThrough)
{
    const QStringList texts = hostileNames + QStringList{u"x'\\''y"_s, u"\\n\\\\"_s, u"$HOME ~ {a,b} %s"_s};
    for (const QString &shell : loginShells()) {
        for (const QString &text : texts) {
            SCOPED_TRACE((shell + u" "_s + text).toStdString());
            const QString line = ShellQuoting::posixShellCommand(u"printf '%s' "_s + ShellQuoting::shellQuoted(text));
            EXPECT_EQ(outputOf(shell, {u"-c"_s, line}), text);
        }
    }
}

namespace {

class TmuxManagerTest : public SshdTestSuite
{
protected:
    void TearDown() override { sshd().tmux({u"kill-server"_s}); }

    std::unique_ptr<TmuxManager> manager(const SshdFixture &server, uint id = 1)
    {
        return std::make_unique<TmuxManager>(accountKeyHost(id, u"Tmux"_s, server), std::nullopt, questions.handler());
    }

    QStringList listed(TmuxManager &tmux)
    {
        const auto outcome = awaitFuture(tmux.listSessions());
        EXPECT_TRUE(outcome.succeeded()) << outcome.errorText().toStdString();
        return outcome.value ? names(*outcome.value) : QStringList();
    }

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    HostKeyQuestions questions;
};

} // namespace

TEST_F(TmuxManagerTest, HostileNamesAreListedRenamedAndKilledAlone)
{
    const QString marker = sshd().account().home() + u"/M"_s;
    QFile::remove(marker);
    // Each round ends with no session: a server that exited then could still
    // be going away when the next round's first session is made.
    ASSERT_TRUE(sshd().tmux({u"start-server"_s, u";"_s, u"set-option"_s, u"-g"_s, u"exit-empty"_s, u"off"_s}));
    auto tmux = manager(sshd());
    for (const QString &name : hostileNames) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, name, u"-x"_s, u"20"_s, u"-y"_s, u"5"_s}));
        ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"bystander"_s}));
        QStringList both = listed(*tmux);
        both.sort();
        QStringList expected{name, u"bystander"_s};
        expected.sort();
        EXPECT_EQ(both, expected);

        // Attached verbatim by a terminal: no new session appears.
        if (!name.startsWith(u'=')) {
            TerminalRecorder recorder;
            SSHConnection terminal(accountKeyHost(1, u"Tmux"_s, sshd()), std::nullopt, name, recorder.outputHandler(),
                                   recorder.closeHandler(), questions.handler());
            ASSERT_EQ(TerminalRecorder::errorOf(terminal.connect(80, 24)), std::nullopt);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return sshd().tmux({u"list-clients"_s, u"-F"_s, u"#{session_name}"_s}).value_or(QString()).trimmed()
                        == name;
                },
                commandTimeoutMs))
                << recorder.output().toStdString();
        }
        EXPECT_EQ(listed(*tmux).size(), 2);

        EXPECT_TRUE(awaitFuture(tmux->renameSession(name, u"renamed"_s)).succeeded());
        both = listed(*tmux);
        both.sort();
        EXPECT_EQ(both, (QStringList{u"bystander"_s, u"renamed"_s}));
        ASSERT_TRUE(sshd().tmux({u"rename-session"_s, u"-t"_s, u"=renamed"_s, u"--"_s, name}));
        const auto killed = awaitFuture(tmux->killSession(name));
        EXPECT_TRUE(killed.succeeded()) << killed.errorText().toStdString();
        EXPECT_EQ(listed(*tmux), QStringList{u"bystander"_s});
        ASSERT_TRUE(sshd().tmux({u"kill-session"_s, u"-t"_s, u"=bystander"_s}));
    }
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(u"/M"_s));
}

TEST_F(TmuxManagerTest, KillingAGoneSessionNeverKillsOneItPrefixes)
{
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"web"_s}));
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"web2"_s}));
    auto tmux = manager(sshd());
    EXPECT_EQ(listed(*tmux), (QStringList{u"web"_s, u"web2"_s}));
    ASSERT_TRUE(sshd().tmux({u"kill-session"_s, u"-t"_s, u"=web"_s}));
    const auto killed = awaitFuture(tmux->killSession(u"web"_s));
    ASSERT_TRUE(killed.errorAs<SSHCommandError>()) << killed.errorText().toStdString();
    EXPECT_TRUE(killed.errorAs<SSHCommandError>()->errorDescription().contains(u"web"_s));
    EXPECT_EQ(listed(*tmux), QStringList{u"web2"_s});
}

TEST_F(TmuxManagerTest, TheExitStatusDecidesNotTheErrorOutput)
{
    // A login profile that talks on the error output: the account's shell
    // writes to it on every start, then runs bash.
    const AccountFolder dir;
    const QString noisyShell = dir.filePath(u"bash"_s);
    QFile script(noisyShell);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho 'profile: welcome' >&2\nexec /bin/bash \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    SshdFixture noisy({u"SetEnv SHELL="_s + noisyShell});
    ASSERT_TRUE(noisy.start()) << noisy.errorString().toStdString();
    auto tmux = manager(noisy, 2);
    EXPECT_TRUE(listed(*tmux).isEmpty());
    const auto created = awaitFuture(tmux->createSession(u"one"_s));
    EXPECT_TRUE(created.succeeded()) << created.errorText().toStdString();
    EXPECT_TRUE(awaitFuture(tmux->renameSession(u"one"_s, u"two"_s)).succeeded());
    EXPECT_EQ(listed(*tmux), QStringList{u"two"_s});
    const auto duplicate = awaitFuture(tmux->createSession(u"two"_s));
    ASSERT_TRUE(duplicate.errorAs<SSHCommandError>());
    EXPECT_EQ(duplicate.errorAs<SSHCommandError>()->errorDescription(), u"duplicate session: two"_s);
    EXPECT_TRUE(awaitFuture(tmux->killSession(u"two"_s)).succeeded());
    EXPECT_TRUE(listed(*tmux).isEmpty());
}

TEST_F(TmuxManagerTest, ListingTellsNothingRunningFromAFailure)
{
    auto tmux = manager(sshd());
    EXPECT_TRUE(listed(*tmux).isEmpty());
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"kept"_s}));
    const QString folder = QFileInfo(sshd().tmuxSocket()).path();
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    const auto failed = awaitFuture(tmux->listSessions());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(failed.errorAs<SSHCommandError>()) << failed.errorText().toStdString();
    EXPECT_TRUE(failed.errorAs<SSHCommandError>()->errorDescription().contains(u"unsafe permissions"_s));
}

TEST_F(TmuxManagerTest, NoTmuxOnTheServerIsReportedAsSuch)
{
    SshdFixture bare;
    bare.setPrivateMounts({{u"/dev/null"_s, u"/usr/bin/tmux"_s}});
    if (!bare.start())
        GTEST_SKIP() << "no private mount namespace: " << bare.errorString().toStdString();
    auto tmux = manager(bare, 3);
    const auto outcome = awaitFuture(tmux->listSessions());
    ASSERT_TRUE(outcome.errorAs<TmuxManagerError>()) << outcome.errorText().toStdString();
    EXPECT_EQ(SSHConnectionError::userFacingMessage(outcome.error),
              u"tmux was not found on this host. Install tmux or make sure it is in PATH (/opt/homebrew/bin, "
              u"/usr/local/bin, or /usr/bin)."_s);

    // A terminal that should attach says so and goes on in a normal shell.
    TerminalRecorder recorder;
    SSHConnection terminal(accountKeyHost(3, u"Tmux"_s, bare), std::nullopt, u"x"_s, recorder.outputHandler(),
                           recorder.closeHandler(), questions.handler());
    ASSERT_EQ(TerminalRecorder::errorOf(terminal.connect(80, 24)), std::nullopt);
    EXPECT_TRUE(recorder.waitForOutput("tmux was not found on the server")) << recorder.output().toStdString();
    terminal.send("echo fine$((40+2))\n");
    EXPECT_TRUE(recorder.waitForOutput("fine42")) << recorder.output().toStdString();
    EXPECT_FALSE(recorder.isClosed());
}

namespace {

// An sshd that the account signs in to: tmux there is the account's.
// Null, with the reason in `why`, when it did not start.
std::unique_ptr<SshdFixture> serverFor(const ScopedLocalAccount &account, QString &why)
{
    if (!account.isValid()) {
        why = account.errorString();
        return nullptr;
    }
    auto server = std::make_unique<SshdFixture>();
    server->setAccount(LocalAccount::named(account.name()));
    if (!server->start()) {
        why = server->errorString();
        return nullptr;
    }
    return server;
}

bool attachedTo(const SshdFixture &server, const QString &session)
{
    return server.tmux({u"list-clients"_s, u"-F"_s, u"#{session_name}"_s}).value_or(QString()).trimmed() == session;
}

// The history file of each shell the tests run, as the account's home holds
// them, each with an earlier command; dash keeps none.
const std::pair<QString, QByteArray> historyFiles[] = {
    {u".bash_history"_s, "echo earlier\n"},
    {u".zsh_history"_s, "echo earlier\n"},
    {u".history"_s, "echo earlier\n"},
    {u".local/share/fish/fish_history"_s, "- cmd: echo earlier\n  when: 1700000000\n"},
};

// Every shell of the account keeps a history: bash and fish do unasked, zsh
// and tcsh where their start-up files say so. The files are the account's,
// for its shells to write.
bool keepHistories(const LocalAccount &account)
{
    const QString home = account.home();
    const bool configured = writeLocalFile(home + u"/.zshrc"_s,
                                           "HISTFILE=~/.zsh_history\nSAVEHIST=100\nHISTSIZE=100\n"
                                           "setopt INC_APPEND_HISTORY\n")
        && writeLocalFile(home + u"/.tcshrc"_s, "set history=100\nset savehist=(100 merge)\n")
        && QDir(home).mkpath(u".local/share/fish"_s) && account.giveTo(home + u"/.local"_s);
    return configured && std::ranges::all_of(historyFiles, [&](const auto &file) {
        return writeLocalFile(home + u'/' + file.first, file.second) && account.giveTo(home + u'/' + file.first);
    });
}

// The history files that no longer hold what keepHistories() put there.
QStringList changedHistories(const LocalAccount &account)
{
    QStringList changed;
    for (const auto &[name, contents] : historyFiles) {
        if (fileContents(account.home() + u'/' + name) != contents)
            changed.append(name);
    }
    return changed;
}

} // namespace

TEST_F(TmuxManagerTest, WorksUnderFishAndTcshLoginShells)
{
    uint id = 4;
    for (const QString &shell : {u"/usr/bin/fish"_s, u"/usr/bin/tcsh"_s}) {
        ++id;
        SCOPED_TRACE(shell.toStdString());
        if (!QFile::exists(shell))
            GTEST_SKIP() << shell.toStdString() << " is not installed";
        const ScopedLocalAccount account(shell);
        QString why;
        const std::unique_ptr<SshdFixture> server = serverFor(account, why);
        if (!server)
            GTEST_SKIP() << why.toStdString();
        auto tmux = manager(*server, id);
        EXPECT_TRUE(listed(*tmux).isEmpty());
        EXPECT_EQ(awaitFuture(tmux->execute(u"echo $SHELL"_s)).value.value_or(QString()).trimmed(), shell);
        const auto created = awaitFuture(tmux->createSession(u"it"_s));
        EXPECT_TRUE(created.succeeded()) << created.errorText().toStdString();
        ASSERT_TRUE(server->tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"it's !x"_s}));
        EXPECT_EQ(listed(*tmux), (QStringList{u"it"_s, u"it's !x"_s}));
        const auto killed = awaitFuture(tmux->killSession(u"it's !x"_s));
        EXPECT_TRUE(killed.succeeded()) << killed.errorText().toStdString();
        EXPECT_EQ(listed(*tmux), QStringList{u"it"_s});

        // The terminal's attach line, typed into that shell.
        TerminalRecorder recorder;
        SSHConnection terminal(accountKeyHost(id, u"Tmux"_s, *server), std::nullopt, u"it"_s, recorder.outputHandler(),
                               recorder.closeHandler(), questions.handler());
        ASSERT_EQ(TerminalRecorder::errorOf(terminal.connect(80, 24)), std::nullopt);
        EXPECT_TRUE(QTest::qWaitFor([&] { return attachedTo(*server, u"it"_s); }, commandTimeoutMs))
            << recorder.output().toStdString();
        // A title the shell gave the terminal (fish names the command it
        // runs) is cleared before tmux, which sets none, draws its status
        // line: the tab shows its own name.
        EXPECT_TRUE(recorder.waitForOutput("[it] ")) << recorder.output().toStdString();
        TerminalEmulator emulator;
        emulator.feed(recorder.output());
        EXPECT_EQ(emulator.title(), QString());
        server->tmux({u"kill-server"_s});
    }
}

// Detaching tmux ends the terminal's session, whatever the account's login
// shell: nothing of that shell is left to return to. And no shell keeps the
// attach in its history: typed into the login shell, it was kept by bash,
// zsh, fish and tcsh, to come back with the up arrow.
TEST_F(TmuxManagerTest, DetachingEndsTheSessionUnderEveryLoginShellAndNoHistoryKeepsTheAttach)
{
    uint id = 20;
    for (const QString &shell : {u"/bin/sh"_s, u"/bin/bash"_s, u"/usr/bin/zsh"_s, u"/usr/bin/fish"_s, u"/usr/bin/tcsh"_s}) {
        ++id;
        SCOPED_TRACE(shell.toStdString());
        if (!QFile::exists(shell)) {
            ADD_FAILURE() << shell.toStdString() << " is not installed (scripts/lib/common.sh installs it)";
            continue;
        }
        const ScopedLocalAccount account(shell);
        QString why;
        const std::unique_ptr<SshdFixture> server = serverFor(account, why);
        if (!server)
            GTEST_SKIP() << why.toStdString();
        // zsh asks a new account how to set it up (reading the keys typed
        // meanwhile) until it has a ~/.zshrc, as it does after its first
        // login; this one keeps a history.
        ASSERT_TRUE(keepHistories(server->account()));
        TerminalRecorder recorder;
        SSHConnection terminal(accountKeyHost(id, u"Tmux"_s, *server), std::nullopt, u"work"_s,
                               recorder.outputHandler(), recorder.closeHandler(), questions.handler());
        ASSERT_EQ(TerminalRecorder::errorOf(terminal.connect(80, 24)), std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return attachedTo(*server, u"work"_s); }, commandTimeoutMs))
            << recorder.output().toStdString();
        ASSERT_TRUE(server->tmux({u"detach-client"_s, u"-s"_s, u"=work"_s}));
        EXPECT_TRUE(recorder.waitForClose()) << recorder.output().toStdString();
        EXPECT_EQ(recorder.closeError(), std::nullopt);
        // The session itself runs on.
        EXPECT_TRUE(server->tmux({u"has-session"_s, u"-t"_s, u"=work"_s}));
        EXPECT_EQ(changedHistories(server->account()), QStringList()) << recorder.output().toStdString();
        server->tmux({u"kill-server"_s});
    }
}

namespace {

// The account's "login shell" as the finder starts it (with -lc): it counts
// its starts, puts bin/ of its folder (holding a link to tmux) first on the
// command path and runs `profile`; tmux's panes start it as a plain shell.
class CountedLoginShell
{
public:
    explicit CountedLoginShell(const QString &profile = {})
    {
        QDir(m_dir.path()).mkdir(u"bin"_s);
        QFile::link(u"/usr/bin/tmux"_s, linkedTmux());
        QFile shell(path());
        shell.open(QIODevice::WriteOnly);
        shell.write(u"#!/bin/sh\nif [ \"$1\" = -lc ]; then\necho start >> '%1'\nPATH='%2':\"$PATH\"; export PATH\n%3\n"
                    u"exec /bin/sh -c \"$2\"\nfi\nexec /bin/sh \"$@\"\n"_s
                        .arg(m_dir.filePath(u"starts"_s), m_dir.filePath(u"bin"_s), profile)
                        .toUtf8());
        shell.close();
        shell.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                             | QFile::ExeOther);
    }

    QString path() const { return m_dir.filePath(u"profiled"_s); }
    QString folder() const { return m_dir.path(); }
    QString linkedTmux() const { return m_dir.filePath(u"bin/tmux"_s); }
    qsizetype starts() const
    {
        QFile file(m_dir.filePath(u"starts"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

private:
    AccountFolder m_dir;
};

} // namespace

// The account's start-up files may be slow: only the first command on a
// connection starts the login shell, to find tmux; the others run that
// tmux by its path. When it is gone, the next command finds tmux again.
TEST_F(TmuxManagerTest, OnlyTheFirstCommandOnAConnectionStartsTheLoginShell)
{
    const CountedLoginShell shell;
    SshdFixture server({u"SetEnv SHELL="_s + shell.path()});
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();

    auto tmux = manager(server, 6);
    EXPECT_TRUE(listed(*tmux).isEmpty());
    const auto one = awaitFuture(tmux->createSession(u"one"_s));
    EXPECT_TRUE(one.succeeded()) << one.errorText().toStdString();
    const auto renamed = awaitFuture(tmux->renameSession(u"one"_s, u"two"_s));
    EXPECT_TRUE(renamed.succeeded()) << renamed.errorText().toStdString();
    EXPECT_EQ(listed(*tmux), QStringList{u"two"_s});
    const auto killed = awaitFuture(tmux->killSession(u"two"_s));
    EXPECT_TRUE(killed.succeeded()) << killed.errorText().toStdString();
    EXPECT_EQ(shell.starts(), 1);

    ASSERT_TRUE(QFile::remove(shell.linkedTmux()));
    const auto created = awaitFuture(tmux->createSession(u"three"_s));
    EXPECT_TRUE(created.succeeded()) << created.errorText().toStdString();
    EXPECT_EQ(listed(*tmux), QStringList{u"three"_s});
    EXPECT_EQ(shell.starts(), 2);
    server.tmux({u"kill-server"_s});
}

// A profile that gives tmux another folder (TMUX_TMPDIR) makes the login
// shell's tmux server another one than a plain command reaches: every
// command then goes through the login shell, to the server that the
// terminal's own tmux uses.
TEST_F(TmuxManagerTest, AProfileThatMovesTmuxKeepsCommandsOnItsServer)
{
    const AccountFolder moved;
    const CountedLoginShell shell(u"TMUX_TMPDIR='%1'; export TMUX_TMPDIR"_s.arg(moved.path()));
    SshdFixture server({u"SetEnv SHELL="_s + shell.path()});
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();

    auto tmux = manager(server, 7);
    const auto created = awaitFuture(tmux->createSession(u"there"_s));
    EXPECT_TRUE(created.succeeded()) << created.errorText().toStdString();
    EXPECT_EQ(listed(*tmux), QStringList{u"there"_s});
    const QString movedSocket = moved.filePath(u"tmux-%1/default"_s.arg(server.account().uid()));
    EXPECT_TRUE(QFileInfo::exists(movedSocket));
    EXPECT_FALSE(server.tmux({u"has-session"_s, u"-t"_s, u"=there"_s}));
    EXPECT_EQ(shell.starts(), 3);
    QProcess::execute(u"tmux"_s, {u"-S"_s, movedSocket, u"kill-server"_s});
}

// A tmux that floods, hangs or prints garbage is stopped at the bounds of
// what is read and waited for, and its failure says what tmux did: its error
// line cut short with its control characters written out, its silence or
// its flood named as tmux's, never as the connection's.
TEST_F(TmuxManagerTest, AMisbehavingTmuxIsBoundedAndNamed)
{
    ScriptedTmux scripted;
    SshdFixture server(scripted.sshdConfig());
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const auto waited = std::chrono::seconds(5);
    auto tmux = std::make_unique<TmuxManager>(accountKeyHost(8, u"Tmux"_s, server), std::nullopt, questions.handler(),
                                              waited);
    const struct
    {
        const char *body;
        QString shown;
    } rows[] = {
        {"head -c 15728640 /dev/zero | tr '\\000' x >&2; exit 1",
         QString(SSHCommandError::maximumLineLength - 1, u'x') + u"\u2026"_s},
        {"printf 'no \\033[1mway\\342\\200\\256 x\\n' >&2; exit 1", u"no ^[[1mway\\u202E x"_s},
        {"head -c 20971520 /dev/urandom", TmuxManagerError(TmuxManagerError::Kind::tooMuchOutput).errorDescription()},
        {"exec sleep 600", TmuxManagerError::noAnswer(waited).errorDescription()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.body);
        ASSERT_TRUE(scripted.setBody(row.body));
        const auto outcome = awaitFuture(tmux->listSessions());
        ASSERT_TRUE(outcome.error);
        EXPECT_FALSE(outcome.errorAs<SSHConnectionError>()) << outcome.errorText().toStdString();
        EXPECT_EQ(SSHConnectionError::userFacingMessage(outcome.error), row.shown);
    }
    EXPECT_TRUE(TmuxManagerError::noAnswer(waited).errorDescription().contains(u"within 5 seconds"_s));
    EXPECT_TRUE(TmuxManagerError(TmuxManagerError::Kind::tooMuchOutput).errorDescription().contains(u"16 MiB"_s));

    // After the hang the next command connects again and is answered.
    ASSERT_TRUE(scripted.setBody("exit 0"));
    const auto after = awaitFuture(tmux->listSessions());
    EXPECT_TRUE(after.succeeded()) << after.errorText().toStdString();
}

// A command that reaches tmux's server as it exits (the last session has
// just ended) is run once more, and only once; other failures are not.
TEST_F(TmuxManagerTest, ACommandMeetingAnExitingServerRunsOnceMore)
{
    ScriptedTmux scripted;
    SshdFixture server(scripted.sshdConfig());
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    auto tmux = manager(server, 10);
    const QByteArray counted = "d=$(dirname \"$0\"); echo \"$*\" >> \"$d/calls\"; ";
    const QString calls = scripted.filePath(u"calls"_s);
    const struct
    {
        const char *name;
        QByteArray body;
        QList<bool> succeeded;
    } rows[] = {
        {"exiting, then gone",
         counted + "if [ $(wc -l < \"$d/calls\") -eq 1 ]; then echo 'server exited unexpectedly' >&2; exit 1; fi",
         {true, true}},
        {"exiting twice", counted + "echo 'server exited unexpectedly' >&2; exit 1", {false, false}},
        {"another failure", counted + "echo 'duplicate session: one' >&2; exit 1", {false}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(calls);
        ASSERT_TRUE(scripted.setBody(row.body));
        const auto created = awaitFuture(tmux->createSession(u"one"_s));
        EXPECT_EQ(created.succeeded(), row.succeeded.last()) << created.errorText().toStdString();
        EXPECT_EQ(fileContents(calls).count('\n'), row.succeeded.size());
    }
}

TEST_F(TmuxManagerTest, OverlappingFirstCommandsShareOneConnection)
{
    auto tmux = manager(sshd());
    auto first = tmux->listSessions();
    auto second = tmux->listSessions();
    EXPECT_TRUE(awaitFuture(first).succeeded());
    EXPECT_TRUE(awaitFuture(second).succeeded());
    EXPECT_EQ(SshdSessions::connections(sshd().port()), 1);
    tmux.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return SshdSessions::processes(sshd().port()).isEmpty(); }, commandTimeoutMs));
}

TEST_F(TmuxManagerTest, ALostConnectionFailsItsCommandAndTheNextOneReconnects)
{
    auto tmux = manager(sshd());
    auto sleeping = tmux->execute(u"sleep 600"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sshd().sessionsRun({u"sleep"_s, u"600"_s}); }, commandTimeoutMs));
    ASSERT_GT(SshdSessions::killAll(sshd().port()), 0);
    const auto cut = awaitFuture(sleeping);
    ASSERT_TRUE(cut.errorAs<SSHConnectionError>()) << cut.errorText().toStdString();
    EXPECT_TRUE(cut.errorAs<SSHConnectionError>()->isConnectionLost()) << cut.errorText().toStdString();
    EXPECT_TRUE(awaitFuture(tmux->listSessions()).succeeded());

    // Dropped while idle: noticed before the next command, no error.
    ASSERT_GT(SshdSessions::killAll(sshd().port()), 0);
    const auto after = awaitFuture(tmux->listSessions());
    EXPECT_TRUE(after.succeeded()) << after.errorText().toStdString();
}

namespace {

// A server that allows one session per connection (sshd's MaxSessions 1;
// tinysshd runs one command per connection and then hangs up).
class OneChannelTmuxManagerTest : public TmuxManagerTest
{
protected:
    static void SetUpTestSuite()
    {
        TmuxManagerTest::SetUpTestSuite();
        OneChannelSshd::start();
    }

    static void TearDownTestSuite()
    {
        OneChannelSshd::stop();
        TmuxManagerTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        TmuxManagerTest::SetUp();
        if (!OneChannelSshd::isRunning())
            GTEST_SKIP() << OneChannelSshd::errorString().toStdString();
    }

    void TearDown() override
    {
        if (OneChannelSshd::isRunning())
            OneChannelSshd::fixture().tmux({u"kill-server"_s});
    }
};

} // namespace

// Every command works where the server opens one session at a time: what it
// refuses on a kept connection runs on a new one, never twice.
TEST_F(OneChannelTmuxManagerTest, EveryCommandWorks)
{
    SshdFixture &server = OneChannelSshd::fixture();
    auto tmux = manager(server, 9);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(listed(*tmux).isEmpty());
        const auto created = awaitFuture(tmux->createSession(u"one"_s));
        ASSERT_TRUE(created.succeeded()) << created.errorText().toStdString();
        EXPECT_EQ(listed(*tmux), QStringList{u"one"_s});
        const auto renamed = awaitFuture(tmux->renameSession(u"one"_s, u"two"_s));
        EXPECT_TRUE(renamed.succeeded()) << renamed.errorText().toStdString();
        EXPECT_EQ(listed(*tmux), QStringList{u"two"_s});
        const auto killed = awaitFuture(tmux->killSession(u"two"_s));
        EXPECT_TRUE(killed.succeeded()) << killed.errorText().toStdString();
        EXPECT_FALSE(server.tmux({u"has-session"_s, u"-t"_s, u"=two"_s}));
    }
}
