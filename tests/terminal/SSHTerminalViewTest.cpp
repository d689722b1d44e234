/*
 * Drives SSHTerminalView inside an offscreen Qt Quick window against scripted connection attempts
 * and a manual clock. The tests cover connection start, reconnects, host-key questions, input
 * reporting, scrolling, and theme and font changes. The fixture builds every view with the same
 * host, session override, dependencies and callbacks, and Reports records everything the view
 * tells its owner, so tests assert on counts and values. ScriptedTerminalConnections lets a test
 * make each attempt succeed, fail, close, output bytes or ask about a host key, and then inspect
 * what the view wrote and how it resized. Time moves only when a test advances the
 * ManualScheduler, so retries and repeats happen at exact points.
 */
#include "theme/OttavTheme.h"
#include "support/terminal/SnippetFixtures.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextReadings.h"
#include "support/FrameCounter.h"
#include "support/HostFixtures.h"
#include "support/ManualScheduler.h"
#include "support/ScopedUserDefaults.h"
#include "support/terminal/ScriptedTerminalConnections.h"
#include "support/SSHConnectionErrorPrinting.h"
#include "stores/LastTmuxSession.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Kind = SSHConnectionError::Kind;

namespace {

// What the terminal told its owner.
struct Reports
{
    // Counts onConnected calls; tests wait for this to reach the expected number after each
    // succeed() because the report arrives asynchronously.
    int connected = 0;
    // Reasons given for closes the owner expected; nullopt is a close with no error, as after
    // stop().
    QList<std::optional<SSHConnectionError>> closed;
    // Errors reported as unexpected disconnects; tests check this stays empty for replaced or
    // stopped attempts.
    QList<std::optional<SSHConnectionError>> unexpected;
    // The reply function passed with each host-key prompt; a test answers by calling it, and
    // clearing the list drops the replies unanswered.
    QList<SSHTerminalView::HostKeyReply> hostKeyReplies;
    // Every reported scroll position, in order; the scroll tests treat 1.0 as the live end.
    QList<double> positions;
    QStringList titles;
    // Counts onInput calls, which must follow only what the person types or a snippet sends, never
    // the terminal's own replies.
    int inputs = 0;

    // The lambdas capture this, so the Reports object must outlive any view that holds these
    // callbacks.
    SSHTerminalView::Callbacks callbacks()
    {
        SSHTerminalView::Callbacks callbacks;
        callbacks.onConnected = [this] { ++connected; };
        callbacks.onConnectionClosed = [this](const auto &error) { closed.append(error); };
        callbacks.onUnexpectedDisconnect = [this](const auto &error) { unexpected.append(error); };
        // The context and text are ignored; only the reply function is kept so tests can answer
        // later.
        callbacks.onHostKeyPrompt = [this](const SSHHostKeyPromptContext &, const QString &,
                                           SSHTerminalView::HostKeyReply reply) { hostKeyReplies.append(reply); };
        callbacks.onScrollPositionChanged = [this](double position) { positions.append(position); };
        callbacks.onTerminalTitleChanged = [this](const QString &title) { titles.append(title); };
        callbacks.onInput = [this] { ++inputs; };
        return callbacks;
    }
};

// A terminal view in an offscreen window, connected through scripted
// connections on a manual clock.
class SSHTerminalViewTest : public ::testing::Test
{
protected:
    // Resizes the window before the view is placed so the grid is measured at the requested size.
    // The scheduler is passed by address, so the view's delayed work runs only when a test
    // advances it.
    std::unique_ptr<SSHTerminalView> makeView(QSizeF size = {480, 240}, double fontSize = 12)
    {
        window.resize(size.toSize());
        auto view = std::make_unique<SSHTerminalView>(
            host, std::nullopt, sessionOverride, OttavThemePalette::systemDark(), fontSize, 5000,
            TerminalAccessoryKey::defaultKeys(), SSHTerminalView::Dependencies{connections.factory(), &scheduler});
        view->setCallbacks(reports.callbacks());
        view->setParentItem(window.contentItem());
        view->setSize(size);
        // Shows the window only after parenting the view, and waits for exposure so layout and
        // frame passes can run before the test acts.
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return view;
    }

    // Activated and connected on the first attempt.
    std::unique_ptr<SSHTerminalView> connectedView()
    {
        // Expects exactly one attempt from activate, makes it succeed and waits for the connected
        // report, so the calling test starts with one live attempt at index 0.
        auto view = makeView();
        view->activate();
        EXPECT_EQ(connections.count(), 1);
        connections.last().succeed();
        EXPECT_TRUE(QTest::qWaitFor([&] { return reports.connected == 1; }));
        return view;
    }

    // Processes events for up to 5 seconds until the condition holds; returns false on timeout so
    // callers can ASSERT on it.
    static bool settle(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }

    // Declared first, so it is destroyed last and outlives the other members.
    ScopedUserDefaults defaults;
    Host host = testHost(1, u"Web"_s);
    // Starts empty; the tmux test sets it for each row before makeView passes it to the view.
    std::optional<QString> sessionOverride;
    QQuickWindow window;
    ManualScheduler scheduler;
    ScriptedTerminalConnections connections;
    Reports reports;
};

} // namespace

// A 40×50 view at 24 points leaves too few cells, so activate schedules a retry instead of
// connecting.
TEST_F(SSHTerminalViewTest, WaitsForAUsableGridAndConnectsWithIt)
{
    // At 24 points the view holds fewer than 3 columns and 2 rows.
    auto view = makeView({40, 50}, 24);
    view->activate();
    ASSERT_LT(view->emulator()->columns(), 3);
    // 200 ms of retries still find too few cells; one pending task afterwards shows that each
    // retry replaces itself rather than adding another.
    scheduler.advance(200ms);
    EXPECT_EQ(connections.count(), 0) << "retried without connecting";
    EXPECT_EQ(scheduler.pendingCount(), 1) << "one retry pending, never doubled";

    // A smaller font gives room for enough cells without a layout pass: the
    // next retry finds it.
    view->applyFontSize(10);
    const std::pair usable{view->emulator()->columns(), view->emulator()->rows()};
    ASSERT_GE(usable.first, 3);
    ASSERT_GE(usable.second, 2);
    EXPECT_EQ(connections.count(), 0);
    // Advancing exactly usableSizeRetryDelay fires that retry, which connects with the grid
    // measured after the font change.
    scheduler.advance(SSHTerminalView::usableSizeRetryDelay);
    ASSERT_EQ(connections.count(), 1);
    EXPECT_EQ(connections.last().connectSize, usable);
}

// A reconnect disconnects the old attempt, and a second quick call adds nothing; the count is
// checked again after processing events so a deferred extra start would show.
TEST_F(SSHTerminalViewTest, ReportsOfAReplacedAttemptAreDropped)
{
    auto view = connectedView();
    ScriptedTerminalConnections::Attempt &old = connections.at(0);
    view->reconnect();
    view->reconnect(); // a second quick call starts nothing more
    EXPECT_TRUE(old.disconnected);
    ASSERT_TRUE(settle([&] { return connections.count() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(connections.count(), 2);

    // Everything from the replaced attempt is dropped: its output never reaches the buffer, its
    // close is reported nowhere, and its host-key question gets Reject without the owner being
    // asked.
    old.output("stale output\r\n");
    old.close(SSHConnectionError(Kind::TimedOut));
    const QFuture<HostKeyTrustDecision> staleQuestion = old.askHostKey(u"SHA256:old"_s);
    ASSERT_TRUE(settle([&] { return staleQuestion.isFinished(); }));
    EXPECT_EQ(staleQuestion.result(), HostKeyTrustDecision::Reject);
    EXPECT_TRUE(reports.hostKeyReplies.isEmpty());
    EXPECT_TRUE(reports.unexpected.isEmpty());
    EXPECT_TRUE(reports.closed.isEmpty());
    EXPECT_FALSE(view->bufferText().contains(u"stale output"_s));

    // The new attempt's question reaches the owner and its answer returns.
    ScriptedTerminalConnections::Attempt &current = connections.last();
    const QFuture<HostKeyTrustDecision> question = current.askHostKey(u"SHA256:new"_s);
    ASSERT_TRUE(settle([&] { return reports.hostKeyReplies.size() == 1; }));
    // Only the first call of a reply function counts; the second, with Reject, leaves the Trust
    // decision in place.
    reports.hostKeyReplies.first()(HostKeyTrustDecision::Trust);
    reports.hostKeyReplies.first()(HostKeyTrustDecision::Reject); // only the first answer counts
    ASSERT_TRUE(question.isFinished());
    EXPECT_EQ(question.result(), HostKeyTrustDecision::Trust);

    current.succeed();
    ASSERT_TRUE(settle([&] { return reports.connected == 2; }));
    current.output("fresh output\r\n");
    EXPECT_TRUE(view->bufferText().contains(u"fresh output"_s));
    // Closing the current attempt with an error is reported as unexpected, unlike the replaced
    // attempt's close.
    current.close(SSHConnectionError(Kind::TimedOut));
    ASSERT_EQ(reports.unexpected.size(), 1);
    EXPECT_EQ(reports.unexpected.first(), SSHConnectionError(Kind::TimedOut));
}

// A reconnected session's output starts on a clean screen below what the
// last one showed, with the terminal as new: the old session's full-screen
// program, colours and key modes are gone. Until the new session says
// something, the old screen stays.
TEST_F(SSHTerminalViewTest, AReconnectStartsOnACleanScreenBelowTheOldText)
{
    auto view = connectedView();
    TerminalEmulator &terminal = *view->emulator();
    // Leaves the old session in a full-screen program's screen with a key mode, colours and an
    // open link set, all of which the new session must not inherit.
    connections.at(0).output("old 1\r\nold 2\r\n$ top\r\n\x1b[?1049h\x1b[?1h\x1b[31;7mtop's screen\x1b]8;;https://a.example\x07");
    view->reconnect();
    ASSERT_TRUE(settle([&] { return connections.count() == 2; }));
    connections.last().succeed();
    ASSERT_TRUE(settle([&] { return reports.connected == 2; }));
    // Connecting alone changes nothing: the old screen stays until the new session writes.
    EXPECT_TRUE(terminal.isAlternateScreenActive());

    // The first output resets the terminal. After "banner\r\n$ " the cursor is at column 2 of row
    // 1, just past "$ ", and the third row is empty.
    connections.last().output("banner\r\n$ ");
    EXPECT_FALSE(terminal.isAlternateScreenActive());
    EXPECT_EQ(screenRows(terminal).mid(0, 3), (QStringList{u"banner"_s, u"$"_s, QString()}));
    EXPECT_EQ(terminal.cursorPosition(), QPoint(2, 1));
    // The normal buffer keeps the old lines above the new ones; "top's screen" is missing because
    // it was written to the other screen, and trailing spaces are trimmed.
    EXPECT_EQ(terminal.exportText(TerminalEmulator::Buffer::Normal), "old 1\nold 2\n$ top\nbanner\n$\n");
    const TerminalCell banner = terminal.screenLine(0).cellAt(0);
    EXPECT_EQ(banner.foreground, TerminalColor{});
    EXPECT_FALSE(banner.has(TerminalCell::Reverse));
    // No link continues at the start of the new screen.
    EXPECT_FALSE(terminal.linkAt(terminal.scrollbackLineCount(), 0).isValid());
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
    // Up now sends the plain cursor sequence, showing the old key mode was reset.
    terminal.sendKey(Qt::Key_Up, Qt::NoModifier, {});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().first().toByteArray(), "\x1b[A");
}

// A terminal attaches the tmux session it showed again at every reconnect,
// whatever the host remembers by then (another terminal attached another):
// the remembered session only chooses for a terminal new on the host.
TEST_F(SSHTerminalViewTest, AReconnectAttachesTheTmuxSessionItShowed)
{
    // Each row names the case, the host's tmux flag, the session override and the session both
    // attempts must carry.
    const struct
    {
        const char *name;
        bool attachTmux;
        std::optional<QString> sessionOverride;
        std::optional<QString> attached;
    } rows[] = {
        {"the host's remembered session", true, std::nullopt, u"shown"_s},
        {"a chosen session", false, u"work"_s, u"work"_s},
        {"no tmux", false, std::nullopt, std::nullopt},
    };
    // All rows share one fixture, so the attempt and connected counts are read first and each
    // row's attempts are found by offset.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        host.attachTmux = row.attachTmux;
        sessionOverride = row.sessionOverride;
        // "shown" is remembered before the first connect and "other" before the reconnect. For the
        // first row both attempts must carry "shown"; the row without tmux carries nullopt on
        // both.
        rememberLastTmuxSession(u"shown"_s, host.id);
        const int first = connections.count();
        const int connected = reports.connected;
        auto view = makeView();
        view->activate();
        ASSERT_EQ(connections.count(), first + 1);
        connections.last().succeed();
        ASSERT_TRUE(settle([&] { return reports.connected == connected + 1; }));

        rememberLastTmuxSession(u"other"_s, host.id);
        view->reconnect();
        ASSERT_TRUE(settle([&] { return connections.count() == first + 2; }));
        EXPECT_EQ(connections.at(first).sessionOverride, row.attached);
        EXPECT_EQ(connections.at(first + 1).sessionOverride, row.attached);
    }
}

// A reconnect may head the new session's clean screen with a line of the
// terminal's own, set apart in reverse video, which the new session's
// output follows.
TEST_F(SSHTerminalViewTest, ALineOfItsOwnCanHeadTheNewSession)
{
    auto view = connectedView();
    TerminalEmulator &terminal = *view->emulator();
    connections.at(0).output("old prompt$ ");
    const QString notice = u"14:02:33 connection lost; this is a new shell"_s;
    // A reconnect with notice text writes that text in reverse video as the clean screen's first
    // row, and the new session's output starts on the row below.
    view->reconnect(notice);
    ASSERT_TRUE(settle([&] { return connections.count() == 2; }));
    connections.last().succeed();
    ASSERT_TRUE(settle([&] { return reports.connected == 2; }));
    connections.last().output("new prompt$ ");
    EXPECT_EQ(screenRows(terminal).mid(0, 2), (QStringList{notice, u"new prompt$"_s}));
    EXPECT_TRUE(terminal.screenLine(0).cellAt(0).has(TerminalCell::Reverse));
    EXPECT_FALSE(terminal.screenLine(1).cellAt(0).has(TerminalCell::Reverse));

    // Only the reconnect that brought it.
    view->reconnect();
    ASSERT_TRUE(settle([&] { return connections.count() == 3; }));
    connections.last().succeed();
    connections.last().output("third$ ");
    EXPECT_EQ(screenRows(terminal).first(), u"third$"_s);
}

// The line heads the new session also when the lost one showed nothing
// (a shell killed before its prompt came).
TEST_F(SSHTerminalViewTest, TheNewSessionsLineFollowsALostOneThatShowedNothing)
{
    // The lost session printed nothing before the notice, yet the notice still comes before the
    // new prompt.
    auto view = connectedView();
    const QString notice = u"14:02:33 connection lost; this is a new shell"_s;
    view->reconnect(notice);
    ASSERT_TRUE(settle([&] { return connections.count() == 2; }));
    connections.last().succeed();
    connections.last().output("new prompt$ ");
    EXPECT_EQ(screenRows(*view->emulator()).mid(0, 2), (QStringList{notice, u"new prompt$"_s}));
}

// With no prompt callback, a host-key question is answered Reject without waiting.
TEST_F(SSHTerminalViewTest, UnansweredOrUnaskableHostKeyQuestionsAreRejected)
{
    auto view = makeView();
    SSHTerminalView::Callbacks withoutPrompt = reports.callbacks();
    withoutPrompt.onHostKeyPrompt = nullptr;
    view->setCallbacks(withoutPrompt);
    view->activate();
    const QFuture<HostKeyTrustDecision> unasked = connections.last().askHostKey(u"SHA256:a"_s);
    ASSERT_TRUE(settle([&] { return unasked.isFinished(); }));
    EXPECT_EQ(unasked.result(), HostKeyTrustDecision::Reject);

    // A reply the owner drops without answering counts as a rejection.
    view->setCallbacks(reports.callbacks());
    const QFuture<HostKeyTrustDecision> dropped = connections.last().askHostKey(u"SHA256:b"_s);
    ASSERT_TRUE(settle([&] { return reports.hostKeyReplies.size() == 1; }));
    // Clearing the list destroys the only copies of the reply function, and the question's future
    // then finishes canceled.
    reports.hostKeyReplies.clear();
    EXPECT_TRUE(dropped.isFinished());
    EXPECT_TRUE(dropped.isCanceled());
}

// A failed first attempt is reported as unexpected and clears the active connection ID; size
// changes and time passing do not start another.
TEST_F(SSHTerminalViewTest, AFailedConnectStaysEndedUntilReconnect)
{
    auto view = makeView();
    view->activate();
    const QUuid firstID = *view->activeConnectionID();
    connections.last().fail(SSHConnectionError(Kind::ConnectionRefused));
    ASSERT_TRUE(settle([&] { return reports.unexpected.size() == 1; }));
    EXPECT_EQ(reports.unexpected.first(), SSHConnectionError(Kind::ConnectionRefused));
    EXPECT_EQ(view->activeConnectionID(), std::nullopt);

    view->setSize({400, 200});
    scheduler.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(connections.count(), 1) << "layout passes do not restart a failed attempt";

    // Only an explicit reconnect starts again, under a new connection ID.
    view->reconnect();
    ASSERT_TRUE(settle([&] { return connections.count() == 2; }));
    EXPECT_NE(view->activeConnectionID(), firstID);
}

// After stop the close is reported as expected with no error, never as unexpected, and later size
// changes start nothing.
TEST_F(SSHTerminalViewTest, StopReportsTheCloseAsExpected)
{
    auto view = connectedView();
    ScriptedTerminalConnections::Attempt &attempt = connections.last();
    view->stop();
    EXPECT_TRUE(attempt.disconnected);
    attempt.close();
    ASSERT_EQ(reports.closed.size(), 1);
    EXPECT_EQ(reports.closed.first(), std::nullopt);
    EXPECT_TRUE(reports.unexpected.isEmpty());
    view->setSize({300, 200});
    QCoreApplication::processEvents();
    EXPECT_EQ(connections.count(), 1) << "nothing restarts after a stop";
}

// The terminal's answers are no one's input either: only what the person
// sends is reported as input.
TEST_F(SSHTerminalViewTest, AutomaticRepliesWaitForTheFirstKeyPressAndAreNoInput)
{
    // Before the first local input, a cursor-position query and focus changes with focus reporting
    // on send nothing. They are dropped, not held back: after typing "a", writes holds exactly the
    // "a", the reply to the new query and the focus-in report.
    auto view = connectedView();
    ScriptedTerminalConnections::Attempt &attempt = connections.last();
    // A cursor-position query and a focus report before anything was typed.
    attempt.output("\x1b[6n");
    view->emulator()->setFocused(false);
    attempt.output("\x1b[?1004h");
    view->emulator()->setFocused(true);
    view->emulator()->setFocused(false);
    EXPECT_TRUE(attempt.writes.isEmpty()) << attempt.writes.join('|').toStdString();

    view->emulator()->sendText(u"a"_s);
    attempt.output("\x1b[6n");
    view->emulator()->setFocused(true);
    ASSERT_EQ(attempt.writes.size(), 3);
    EXPECT_EQ(attempt.writes[0], "a");
    EXPECT_TRUE(attempt.writes[1].startsWith("\x1b[") && attempt.writes[1].endsWith('R')) << attempt.writes[1].toStdString();
    EXPECT_EQ(attempt.writes[2], "\x1b[I");
    // The automatic reply and focus report are not counted as input, but a snippet is.
    EXPECT_EQ(reports.inputs, 1);
    view->runSnippetLines(testSnippet(1, u"Lines"_s, u"ls"_s));
    EXPECT_EQ(reports.inputs, 2);
}

TEST_F(SSHTerminalViewTest, SnippetLinesGoOutAsOneWrite)
{
    auto view = connectedView();
    // Lines are trimmed, blank ones dropped and each ended with CR; the all-blank snippet sends
    // nothing, so only one write reaches the attempt.
    view->runSnippetLines(testSnippet(1, u"Lines"_s, u"  ls\n\n\tpwd \n"_s));
    view->runSnippetLines(testSnippet(2, u"Blank"_s, u" \n \t"_s));
    ASSERT_EQ(connections.last().writes.size(), 1);
    EXPECT_EQ(connections.last().writes.first(), QByteArray("ls\rpwd\r"));
}

// After "0123456789" the cursor is at column 10. Tapping column 4 of that row sends six left
// arrows (10 − 4), once the person has sent something.
TEST_F(SSHTerminalViewTest, TapMovesTheCursorWithinItsRowOnceTheUserTyped)
{
    auto view = connectedView();
    ScriptedTerminalConnections::Attempt &attempt = connections.last();
    attempt.output("0123456789");
    const QSizeF cell = view->cellSize();
    const QPointF column4(4 * cell.width(), 0.2 * cell.height());
    Q_EMIT view->tapped(column4);
    EXPECT_TRUE(attempt.writes.isEmpty()) << "nothing before the first local input";

    view->send("x");
    Q_EMIT view->tapped(column4);
    // A tap on another row sends nothing, so writes holds only "x" and the arrows.
    Q_EMIT view->tapped(QPointF(4 * cell.width(), 3.2 * cell.height())); // another row
    ASSERT_EQ(attempt.writes.size(), 2);
    EXPECT_EQ(attempt.writes[1], QByteArray("\x1b[D").repeated(6));
}

TEST_F(SSHTerminalViewTest, AppliesThemesFontsAndSizesOnlyWhenTheyChange)
{
    auto view = connectedView();
    ScriptedTerminalConnections::Attempt &attempt = connections.last();
    QSignalSpy themes(view.get(), &SSHTerminalView::themeApplied);

    OttavThemePalette light = OttavThemePalette::systemLight();
    view->applyTheme(light);
    light.terminalBackground = OttavThemeColor{0x123456};
    // A palette with an id already applied is ignored even with other colours, so only one
    // themeApplied is emitted.
    view->applyTheme(light); // same id: ignored even with other colours
    EXPECT_EQ(themes.size(), 1);
    // The light palette gives a black scroll indicator and a selection alpha near 0.7; the dark
    // palette below gives white and about 0.82.
    EXPECT_EQ(view->scrollIndicatorColor(), QColor(Qt::black));
    EXPECT_NEAR(view->terminalPalette().selection.alphaF(), 0.7, 0.01);
    view->applyTheme(OttavTheme(OttavTheme::dracula).palette(OttavTheme::ColorScheme::dark));
    EXPECT_EQ(view->scrollIndicatorColor(), QColor(Qt::white));
    EXPECT_NEAR(view->terminalPalette().selection.alphaF(), 0.82, 0.01);

    const struct
    {
        double asked;
        double applied;
    } fonts[] = {{8, 10}, {30, 24}, {12, 12}, {12.004, 12}, {14, 14}};
    for (const auto &font : fonts) {
        view->applyFontSize(font.asked);
        EXPECT_EQ(view->appliedFontSize(), font.applied) << font.asked;
    }
    // Only real changes of the grid reach the connection, never a zero size,
    // and those of one turn once, after the frame's layout pass.
    const auto grid = std::pair(view->emulator()->columns(), view->emulator()->rows());
    // Waits until the last resize sent matches the grid, then draws one frame and processes events
    // so a late, repeated resize would show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !attempt.resizes.isEmpty() && attempt.resizes.last() == grid; }));
    ASSERT_TRUE(FrameCounter::drawNext(window));
    QCoreApplication::processEvents();
    EXPECT_EQ(attempt.resizes.last(), grid);
    // No two resizes in a row carry the same grid.
    for (qsizetype i = 1; i < attempt.resizes.size(); ++i)
        EXPECT_NE(attempt.resizes[i], attempt.resizes[i - 1]);
    const qsizetype before = attempt.resizes.size();
    // 14.001 after 14 and a reported zero-column size both send no resize.
    view->applyFontSize(14.001);
    Q_EMIT view->emulator()->sizeChanged(0, 24);
    ASSERT_TRUE(FrameCounter::drawNext(window));
    QCoreApplication::processEvents();
    EXPECT_EQ(attempt.resizes.size(), before);
}

TEST_F(SSHTerminalViewTest, ScrolledBackViewKeepsItsRowsWhileOutputArrives)
{
    auto view = connectedView();
    ScriptedTerminalConnections::Attempt &attempt = connections.last();
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    // 200 lines leave the view at the live end, reported as 1.0.
    attempt.output(lines);
    EXPECT_EQ(reports.positions.last(), 1.0);

    // Scrolled to row 50, new output keeps the same line at the top, and the reported position
    // drops below 1.0.
    view->scrollToRow(50);
    const QString topText = view->emulator()->line(view->emulator()->viewportTop()).text();
    ASSERT_TRUE(topText.startsWith(u"line 50"_s)) << topText.toStdString();
    attempt.output("more\r\nand more\r\n");
    EXPECT_EQ(view->emulator()->line(view->emulator()->viewportTop()).text(), topText);
    EXPECT_LT(reports.positions.last(), 1.0);
    EXPECT_FALSE(view->scrollState().isAtBottom);

    // Back at the live end, new output is followed and 1.0 is reported again.
    view->scrollToLiveEnd();
    attempt.output("live\r\n");
    EXPECT_EQ(reports.positions.last(), 1.0);
    EXPECT_TRUE(view->scrollState().isAtBottom);
}

TEST_F(SSHTerminalViewTest, ScrolledBackViewKeepsItsRowsWhileTheFullScrollbackDropsOldLines)
{
    auto view = connectedView();
    // With a 2500-line limit, 3000 lines fill the scrollback, so every later line pushes the
    // oldest out.
    view->setScrollbackLines(2500);
    ScriptedTerminalConnections::Attempt &attempt = connections.last();
    const auto numberedLines = [](int first, int count) {
        QByteArray lines;
        for (int i = first; i < first + count; ++i)
            lines += "line " + QByteArray::number(i) + "\r\n";
        return lines;
    };
    attempt.output(numberedLines(0, 3000));
    ASSERT_EQ(view->emulator()->scrollbackLineCount(), 2500);

    view->scrollToRow(1000);
    const QString topText = view->emulator()->line(view->emulator()->viewportTop()).text();
    // Every batch drops as many old lines as it adds; the view must not
    // follow them down.
    for (int batch = 0; batch < 5; ++batch) {
        // Each batch drops 100 old lines, so the viewport's row index must move up 100 each time
        // for its top text to stay the same.
        attempt.output(numberedLines(3000 + batch * 100, 100));
        ASSERT_EQ(view->emulator()->line(view->emulator()->viewportTop()).text(), topText) << "batch " << batch;
        EXPECT_FALSE(view->scrollState().isAtBottom);
    }
}

TEST_F(SSHTerminalViewTest, TypingWhileScrolledBackReportsTheLiveEnd)
{
    auto view = connectedView();
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    connections.last().output(lines);
    view->scrollToRow(50);
    ASSERT_LT(reports.positions.last(), 1.0);

    // No echo comes back (a password prompt), so only the key press itself
    // can tell the owner that the live end is shown again.
    view->emulator()->sendText(u"x"_s);
    EXPECT_TRUE(view->scrollState().isAtBottom);
    EXPECT_EQ(reports.positions.last(), 1.0);
}
