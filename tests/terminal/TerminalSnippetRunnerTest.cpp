/*
 * Tests the snippet runner owned by a terminal screen model. It checks how a chosen snippet's
 * commands become one write on the connection and a record in the store's run history, and how a
 * run is refused when the screen is not connected or the commands hold a control character. It
 * covers the values prompt and confirmation that come a set delay after the picker closes.
 * Snippets marked to run on connect get their banner, a wait before the first send, spacing
 * between sends, one run per screen, cancelling on a drop or close, and running only in a new
 * shell or a session made for the terminal. Time moves only when a test advances a
 * ManualScheduler, and each connection is played through ScriptedTerminalConnections.
 */
#include "snippets/SnippetStore.h"
#include "terminal/TerminalScreenModel.h"
#include "terminal/TerminalTestPrinters.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/ManualScheduler.h"
#include "support/ScopedUserDefaults.h"
#include "support/terminal/ScriptedTerminalConnections.h"
#include "support/terminal/ShownTerminalContainer.h"
#include "support/terminal/SnippetFixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The error handed to handleUnexpectedDisconnect whenever a test drops the connection.
const SSHConnectionError timedOut(SSHConnectionError::Kind::TimedOut);

// A terminal screen's snippet runs on a manual clock, with a terminal whose
// connection the test plays.
class TerminalSnippetRunnerTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so folder exists before device and snippets take
    // paths inside it, and each test starts with empty stores in a fresh temporary folder.
    TerminalSnippetRunnerTest()
        : device(folder.filePath(u"data"_s), folder.filePath(u"cloud"_s))
        , snippets(folder.filePath(u"data"_s))
    {
        // Wiring the stores and container here means the model is ready before a test calls
        // open().
        model.setHostStore(&device.store);
        model.setSnippetStore(&snippets);
        model.setContainer(shown.container);
    }

    // Setting the session makes the container ask the scripted factory for a connection, which is
    // why tests wait for connections.count() to reach 1 before connect().
    void open(const Host &host, const std::optional<QString> &sessionOverride = std::nullopt)
    {
        model.setSession(ActiveTerminalSession::opened(host, sessionOverride));
    }

    // Succeeds the newest attempt and waits for the model to report "connected", then returns that
    // attempt. Call it only once an attempt exists, because last() on an empty list is not valid.
    ScriptedTerminalConnections::Attempt &connect()
    {
        connections.last().succeed();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.status() == u"connected"_s; }));
        return connections.last();
    }

    // Returns the writes of the newest connection only, or an empty list when none was made, so
    // tests on an unconnected screen can still check that nothing went out.
    QList<QByteArray> writes() { return connections.count() ? connections.last().writes : QList<QByteArray>(); }

    // Dereferences the model's runner without a check. These tests take it that the model has one
    // from construction.
    TerminalSnippetRunner &runner() { return *model.snippets(); }

    // Declared first, so the user defaults it scopes are in place before every other member is
    // built and are restored after they are destroyed.
    ScopedUserDefaults defaults;
    QTemporaryDir folder;
    HostStoreDevice device;
    SnippetStore snippets;
    ManualScheduler scheduler;
    // The model takes the manual scheduler, so no runner delay passes until a test calls advance.
    TerminalScreenModel model{scheduler};
    ScriptedTerminalConnections connections;
    // Declared after connections because it is built from that object's factory.
    ShownTerminalContainer shown{{640, 400}, connections.factory()};
    // The padded name lets the record check below show that the host name is stored trimmed, as
    // "Web".
    const Host web = testHost(1, u" Web "_s);
};

} // namespace

// The commands "ls\n\n  pwd  " have each line trimmed and the blank line dropped. Every kept line
// ends in \r, and all of them go out together as the single write "ls\rpwd\r".
TEST_F(TerminalSnippetRunnerTest, APlainSnippetGoesOutAtOnceAsOneWriteWithARecord)
{
    open(web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1; }));
    connect();
    runner().setShowingSnippets(true);
    runner().runFromPicker(testSnippet(1, u"  List  "_s, u"ls\n\n  pwd  "_s));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes().first(), QByteArray("ls\rpwd\r"));
    ASSERT_EQ(snippets.runHistory().size(), 1);
    const SnippetRunRecord &record = snippets.runHistory().first();
    EXPECT_EQ(record.snippetID, testSnippetId(1));
    EXPECT_EQ(record.snippetName, u"List"_s);
    EXPECT_EQ(record.hostName, u"Web"_s);
    EXPECT_EQ(record.trigger, SnippetRunTrigger::picker);

    // A hundred records stay a hundred, the oldest one gone.
    for (int run = 0; run < 100; ++run)
        runner().runFromPicker(testSnippet(2, u"again"_s, u"true"_s));
    // 101 runs in total leave exactly 100 records, so the history is capped and the one record
    // lost is the first run's.
    EXPECT_EQ(snippets.runHistory().size(), 100);
    EXPECT_EQ(snippets.runHistory().last().snippetName, u"again"_s);
}

// The picker is closed before the alert comes: an alert opened over the
// sheet, which then closed beneath it, left the window taking no input.
TEST_F(TerminalSnippetRunnerTest, NothingSentWhileNotConnectedAndNoRecord)
{
    // The screen is opened but never connected, so any send has to be refused.
    open(web);
    runner().setShowingSnippets(true);
    bool alertOverPicker = false;
    // Checked on every changed signal, not only at the end, so even a brief moment with the alert
    // showing over the open picker is caught.
    QObject::connect(&model, &TerminalScreenModel::changed,
                     [&] { alertOverPicker |= model.hasAttachmentAlert() && runner().showingSnippets(); });
    runner().runFromPicker(testSnippet(1, u"List"_s, u"ls"_s));
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(snippets.runHistory().isEmpty());
    EXPECT_TRUE(model.hasAttachmentAlert());
    EXPECT_EQ(model.attachmentAlertTitle(), u"Snippet Not Sent"_s);
    EXPECT_FALSE(runner().showingSnippets());
    EXPECT_FALSE(alertOverPicker);
}

// Commands from the file or the cloud that hold a control character other
// than a tab or a line break are never typed: the character would act as a
// key (^U erases the echo before it, and what read as a comment runs). The
// person is told which character, written out, before any question.
TEST_F(TerminalSnippetRunnerTest, CommandsHoldingAControlCharacterAreNotRunAndSaySo)
{
    open(web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1; }));
    connect();
    const struct
    {
        const char *what;
        QString commands;
        QString shown;
    } rows[] = {
        {"^U erasing the echo", u"echo SAFE #\x15touch pwned"_s, u"^U"_s},
        {"an escape", u"ls\n\x1b[A"_s, u"^["_s},
        {"NUL", u"ls"_s + QChar(0), u"^@"_s},
        {"DEL", u"ls\x7f"_s, u"^?"_s},
        {"a C1 control", u"ls \u009b2J"_s, u"\\u009B"_s},
    };
    // Both traits are tried so the control-character check is shown to come before any
    // confirmation.
    const SnippetTraits traits[] = {{}, {.requiresConfirmation = true}};
    for (const auto &row : rows) {
        for (const SnippetTraits &trait : traits) {
            SCOPED_TRACE(row.what);
            // The second form adds a placeholder, so the check must also come before any values
            // prompt.
            for (const QString &commands : {row.commands, row.commands + u" {{value}}"_s}) {
                // Clears the previous alert so the title and message checked belong to this run.
                model.dismissAttachmentAlert();
                runner().runChosenSnippet(testSnippet(1, u"Sneaky"_s, commands, trait), SnippetRunTrigger::picker);
                // Advancing well past the prompt delay shows that no prompt or confirmation was
                // scheduled for later either.
                scheduler.advance(1s);
                EXPECT_FALSE(runner().hasVariablesPrompt());
                EXPECT_FALSE(runner().hasConfirmation());
                EXPECT_EQ(model.attachmentAlertTitle(), u"Snippet Not Run"_s);
                // The snippet name sits inside curly quotes and between the Unicode isolate marks
                // U+2068 and U+2069, and the escaped character is inserted into the fixed text.
                EXPECT_EQ(model.attachmentAlertMessage(),
                          u"\u201C\u2068Sneaky\u2069\u201D was not run: its commands hold a control character (shown "
                          u"as "_s + row.shown
                              + u"), which the terminal would take as a key, so what ran would not be what is "
                                u"shown. Edit the snippet to remove it."_s);
            }
        }
    }
    // None of the 20 runs (5 rows, 2 traits, 2 command forms) wrote anything or added a record.
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(snippets.runHistory().isEmpty());

    // Chosen in the picker, which closes before the alert comes.
    model.dismissAttachmentAlert();
    runner().setShowingSnippets(true);
    // runFromPicker closes the picker itself before the refusal alert is shown.
    runner().runFromPicker(testSnippet(1, u"Sneaky"_s, rows[0].commands));
    EXPECT_EQ(model.attachmentAlertTitle(), u"Snippet Not Run"_s);
    EXPECT_FALSE(runner().showingSnippets());

    // Tabs and line breaks are the commands' own.
    model.dismissAttachmentAlert();
    // The leading tab is trimmed with the rest of its line's edge whitespace, and the line break
    // becomes \r, giving "ls -l\rpwd\r".
    runner().runFromPicker(testSnippet(2, u"Fine"_s, u"\tls -l\npwd"_s));
    EXPECT_EQ(writes(), QList<QByteArray>{QByteArray("ls -l\rpwd\r")});
    EXPECT_FALSE(model.hasAttachmentAlert());

    // Nor is it run on connect.
    snippets.upsert(testSnippet(3, u"On Connect"_s, u"echo \x15id"_s, {.hostIDs = {web.id}, .runOnConnect = true}));
    // The drop and reconnect go straight through the model with no new scripted attempt, so
    // writes() still reads the first connection.
    model.handleUnexpectedDisconnect(timedOut);
    model.handleConnected();
    scheduler.advance(10s);
    EXPECT_EQ(model.attachmentAlertTitle(), u"Snippet Not Run"_s);
    // The one record is the "Fine" run. The refused on-connect snippet adds none.
    EXPECT_EQ(snippets.runHistory().size(), 1);
}

TEST_F(TerminalSnippetRunnerTest, ValuesThenConfirmationEachAMomentAfterTheSheetBefore)
{
    open(web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1; }));
    connect();
    // "{{env}}" and "{{ env }}" both take env's value, so spaces inside the braces do not matter.
    const Snippet deploy = testSnippet(1, u"Deploy"_s, u"deploy {{env}} {{ env }} {{tag}}"_s,
                                       {.requiresConfirmation = true});
    runner().setShowingSnippets(true);
    runner().runChosenSnippet(deploy, SnippetRunTrigger::palette);
    EXPECT_FALSE(runner().showingSnippets());
    EXPECT_FALSE(runner().hasVariablesPrompt());
    // The prompt comes exactly 150ms after the picker closed: not at 149ms, but at 150ms.
    scheduler.advance(149ms);
    EXPECT_FALSE(runner().hasVariablesPrompt());
    scheduler.advance(1ms);
    ASSERT_TRUE(runner().hasVariablesPrompt());
    EXPECT_EQ(runner().variablesSnippet(), deploy);
    // Kept to show that the confirmation later gets a run ID of its own instead of this one.
    const QString firstRunID = runner().variablesRunID();

    // No value for {{tag}}: it keeps its text.
    runner().runSnippetWithValues({{u"env"_s, u"prod eu"_s}});
    // Giving values writes nothing yet, because the snippet still needs confirming, and the
    // confirmation also waits 150ms.
    EXPECT_FALSE(runner().hasVariablesPrompt());
    EXPECT_TRUE(writes().isEmpty());
    scheduler.advance(150ms);
    ASSERT_TRUE(runner().hasConfirmation());
    EXPECT_NE(runner().confirmationRunID(), firstRunID);
    // The snippet offered for confirmation already holds the filled-in text, and confirming it
    // sends exactly that text.
    EXPECT_EQ(runner().confirmationSnippet().commandText, u"deploy prod eu prod eu {{tag}}"_s);
    runner().runConfirmedSnippet(runner().confirmationSnippet());
    EXPECT_FALSE(runner().hasConfirmation());
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes().first(), QByteArray("deploy prod eu prod eu {{tag}}\r"));
    ASSERT_EQ(snippets.runHistory().size(), 1);
    // The record keeps the trigger passed to runChosenSnippet, not the picker that was showing.
    EXPECT_EQ(snippets.runHistory().first().trigger, SnippetRunTrigger::palette);

    // Cancelling the confirmation sends nothing and records nothing.
    runner().runChosenSnippet(testSnippet(2, u"Wipe"_s, u"rm -rf x"_s, {.requiresConfirmation = true}),
                              SnippetRunTrigger::picker);
    scheduler.advance(150ms);
    ASSERT_TRUE(runner().hasConfirmation());
    runner().dismissConfirmation();
    EXPECT_EQ(writes().size(), 1);
    EXPECT_EQ(snippets.runHistory().size(), 1);
}

TEST_F(TerminalSnippetRunnerTest, RunOnConnectWaitsThenSendsOnceSpacedWithItsBanner)
{
    const Host tmuxHost = [] {
        Host host = testHost(2, u"Tmux"_s);
        host.attachTmux = true;
        return host;
    }();
    struct Case
    {
        Host host;
        std::optional<QString> sessionOverride;
        std::chrono::milliseconds firstDelay;
    };
    // A plain host sends its first snippet after 700ms. A tmux host, or a plain host opened with
    // an empty session override, waits 1200ms.
    const Case cases[] = {{web, std::nullopt, 700ms}, {tmuxHost, std::nullopt, 1200ms}, {web, u""_s, 1200ms}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstDelay.count());
        // A copy: each deletion replaces the store's own list.
        const QList<Snippet> stored = snippets.snippets();
        // Empties the shared store so each case holds exactly its own four on-connect snippets.
        for (const Snippet &snippet : stored)
            snippets.deleteSnippet(snippet.id);
        for (uint n = 1; n <= 4; ++n) {
            snippets.upsert(testSnippet(n, u"auto %1"_s.arg(n), u"echo %1"_s.arg(n),
                                        {.hostIDs = {c.host.id}, .runOnConnect = true}));
        }
        // Each case gets its own clock, connections and screen, so each starts from a first
        // connect. The fixture's model plays no part.
        ManualScheduler clock;
        ScriptedTerminalConnections scripted;
        ShownTerminalContainer place{{640, 400}, scripted.factory()};
        TerminalScreenModel screen{clock};
        screen.setSnippetStore(&snippets);
        screen.setContainer(place.container);
        screen.setSession(ActiveTerminalSession::opened(c.host, c.sessionOverride));
        ASSERT_TRUE(QTest::qWaitFor([&] { return scripted.count() == 1; }));
        scripted.last().succeed();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.status() == u"connected"_s; }));
        TerminalSnippetRunner &run = *screen.snippets();
        ASSERT_TRUE(run.showsRunOnConnectBanner());
        // The title counts all four snippets, while the detail names only the first three and adds
        // "+1 more".
        EXPECT_EQ(run.runOnConnectTitle(), u"Running 4 snippets on connect\u2026"_s);
        EXPECT_EQ(run.runOnConnectDetail(),
                  u"Waiting briefly for the shell to settle, then sending: \u2068auto 1\u2069, \u2068auto 2\u2069, "
                  "\u2068auto 3\u2069 +1 more."_s);
        const qsizetype before = scripted.last().writes.size();
        // The first write lands exactly at firstDelay and not a millisecond earlier.
        clock.advance(c.firstDelay - 1ms);
        EXPECT_EQ(scripted.last().writes.size(), before);
        clock.advance(1ms);
        ASSERT_EQ(scripted.last().writes.size(), before + 1);
        EXPECT_EQ(scripted.last().writes.last(), QByteArray("echo 1\r"));
        // The other three follow 150ms apart, in the order they were stored.
        clock.advance(150ms * 3);
        EXPECT_EQ(scripted.last().writes.mid(before),
                  (QList<QByteArray>{"echo 1\r", "echo 2\r", "echo 3\r", "echo 4\r"}));
        EXPECT_EQ(snippets.runHistory().first().trigger, SnippetRunTrigger::runOnConnect);
        // The banner stays 1350ms after the last send: it is still shown at 1349ms and gone at
        // 1350ms.
        clock.advance(1349ms);
        EXPECT_TRUE(run.showsRunOnConnectBanner());
        clock.advance(1ms);
        EXPECT_FALSE(run.showsRunOnConnectBanner());

        // Once per screen: a reconnect sends nothing again.
        screen.handleUnexpectedDisconnect(timedOut);
        screen.handleConnected();
        EXPECT_FALSE(run.showsRunOnConnectBanner());
        clock.advance(5s);
        EXPECT_EQ(scripted.last().writes.size(), before + 4);
    }
}

TEST_F(TerminalSnippetRunnerTest, ADropInTheFirstWaitSendsNothingAndIsNotResumed)
{
    snippets.upsert(testSnippet(1, u"One"_s, u"echo one"_s, {.hostIDs = {web.id}, .runOnConnect = true}));
    open(web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1; }));
    connect();
    EXPECT_EQ(runner().runOnConnectTitle(), u"Running snippet on connect\u2026"_s);
    EXPECT_EQ(runner().runOnConnectDetail(), u"Waiting briefly for the shell to settle, then sending: \u2068One\u2069."_s);
    // Dropping at 500ms, inside the 700ms wait, hides the banner at once, and the pending sends
    // are dropped rather than resumed when the connection returns.
    scheduler.advance(500ms);
    model.handleUnexpectedDisconnect(timedOut);
    EXPECT_FALSE(runner().showsRunOnConnectBanner());
    model.handleConnected();
    scheduler.advance(10s);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(snippets.runHistory().isEmpty());
}

TEST_F(TerminalSnippetRunnerTest, ASnippetMarkedLaterRunsAtTheNextReconnect)
{
    open(web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1; }));
    connect();
    EXPECT_FALSE(runner().showsRunOnConnectBanner());
    // Marked only after the first connect, yet picked up at the next one, so the store is read
    // again at each connect.
    snippets.upsert(testSnippet(1, u"Late"_s, u"echo late"_s, {.hostIDs = {web.id}, .runOnConnect = true}));
    model.handleUnexpectedDisconnect(timedOut);
    model.handleConnected();
    // The banner shows as soon as handleConnected returns, before any delay passes.
    EXPECT_TRUE(runner().showsRunOnConnectBanner());
    // Closing the session stops it before it sends.
    model.closeSession();
    EXPECT_FALSE(runner().showsRunOnConnectBanner());
    scheduler.advance(10s);
    EXPECT_TRUE(writes().isEmpty());
}

// A tmux session that ran already gets nothing typed into it, whatever it
// runs; a later connection whose session is new (it had ended meanwhile)
// runs the snippets there.
TEST_F(TerminalSnippetRunnerTest, RunOnConnectTypesIntoANewShellOnly)
{
    Host tmuxHost = testHost(2, u"Tmux"_s);
    tmuxHost.attachTmux = true;
    snippets.upsert(testSnippet(1, u"One"_s, u"echo one"_s, {.hostIDs = {tmuxHost.id}, .runOnConnect = true}));
    open(tmuxHost);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1; }));
    // The attempt reports that it attached to a session already running, so no banner appears and
    // nothing is typed.
    connections.last().startedNewShell = false;
    connect();
    EXPECT_FALSE(runner().showsRunOnConnectBanner());
    scheduler.advance(10s);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(snippets.runHistory().isEmpty());

    // The second attempt is not marked as attached to a running session, so this time the snippet
    // runs after the tmux delay.
    model.reconnectManually();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 2; }));
    connect();
    EXPECT_TRUE(runner().showsRunOnConnectBanner());
    scheduler.advance(TerminalSnippetRunner::runOnConnectTmuxDelay);
    EXPECT_EQ(writes(), QList<QByteArray>{"echo one\r"});
}

// A tmux session that the app made for the terminal (the tmux list's Create
// & Attach) is new to the person, though the attach finds it running: its
// first attach runs the snippets.
TEST_F(TerminalSnippetRunnerTest, RunOnConnectTypesIntoASessionMadeForTheTerminal)
{
    snippets.upsert(testSnippet(1, u"One"_s, u"echo one"_s, {.hostIDs = {web.id}, .runOnConnect = true}));
    // The third argument marks the session as made for the terminal. Because of it, the snippet
    // runs even though the attempt below reports no new shell.
    model.setSession(ActiveTerminalSession::opened(web, u"made"_s, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1; }));
    connections.last().startedNewShell = false;
    connect();
    EXPECT_TRUE(runner().showsRunOnConnectBanner());
    // A plain host opened with a session override waits the tmux delay.
    scheduler.advance(TerminalSnippetRunner::runOnConnectTmuxDelay);
    EXPECT_EQ(writes(), QList<QByteArray>{"echo one\r"});
}

TEST_F(TerminalSnippetRunnerTest, APaletteSnippetWithValuesPromptsAMomentAfterThePaletteAndRecordsPalette)
{
    open(web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1; }));
    connect();
    model.setShowingCommandPalette(true);
    // The selection closes the palette and hands the snippet to the runner with the palette
    // trigger.
    model.handlePaletteSelection(TerminalCommandPaletteSelection(testSnippet(1, u"Tail"_s, u"tail -n {{lines}} log"_s)));
    EXPECT_FALSE(model.showingCommandPalette());
    scheduler.advance(TerminalSnippetRunner::promptDelay - 1ms);
    EXPECT_FALSE(runner().hasVariablesPrompt());
    scheduler.advance(1ms);
    ASSERT_TRUE(runner().hasVariablesPrompt());
    // The pending run keeps its trigger, so the record made after the values are given still says
    // palette.
    EXPECT_EQ(runner().pendingVariables()->trigger, SnippetRunTrigger::palette);
    EXPECT_TRUE(writes().isEmpty());

    // No confirmation is required, so giving the values writes in the same call.
    runner().runSnippetWithValues({{u"lines"_s, u"20"_s}});
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes().first(), QByteArray("tail -n 20 log\r"));
    ASSERT_EQ(snippets.runHistory().size(), 1);
    EXPECT_EQ(snippets.runHistory().first().trigger, SnippetRunTrigger::palette);

    // Without values or confirmation it goes out at once.
    model.handlePaletteSelection(TerminalCommandPaletteSelection(testSnippet(2, u"List"_s, u"ls"_s)));
    EXPECT_EQ(writes().last(), QByteArray("ls\r"));
    // Both records are palette runs, so either end of the history shows that trigger.
    EXPECT_EQ(snippets.runHistory().first().trigger, SnippetRunTrigger::palette);
}
