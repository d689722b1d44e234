/*
 * Tests TerminalAccessoryBar against a real TerminalEmulator and a ManualScheduler. BarFixture
 * builds both, plus a spy on bytesToSend, so each test can tap, press, release or slide over keys
 * by name and check the exact bytes sent. The tests cover the control latch, local scrolling,
 * clipboard keys, dividers, key repeat timing and theme colours. Repeats run only when a test
 * advances the scheduler.
 */
#include "support/ManualScheduler.h"
#include "terminal/TerminalAccessoryBar.h"
#include "terminal/TerminalEmulator.h"
#include "common/TerminalRepeatScheduler.h"
#include "terminal/TerminalTestPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct BarFixture
{
    // Members initialise in declaration order, so the scheduler and the terminal, with 80 columns
    // and the given rows, exist before the bar that takes both.
    explicit BarFixture(const QList<TerminalAccessoryKey> &keys, int rows = 24)
        : terminal(80, rows)
        , bar(&terminal, OttavThemePalette::systemDark(), keys, scheduler)
        , sent(&terminal, &TerminalEmulator::bytesToSend)
    {
    }

    // Joins the first argument of each recorded bytesToSend call, so several sends compare as one
    // byte string.
    QByteArray allSent() const
    {
        QByteArray bytes;
        for (const QList<QVariant> &call : sent)
            bytes += call.at(0).toByteArray();
        return bytes;
    }

    ManualScheduler scheduler;
    TerminalEmulator terminal;
    TerminalAccessoryBar bar;
    QSignalSpy sent;
};

// Counts entries whose map has a true "divider" value; entries without one count as zero.
int dividerCount(const TerminalAccessoryBar &bar)
{
    int count = 0;
    for (const QVariant &entry : bar.entries())
        count += entry.toMap().value(u"divider"_s).toBool();
    return count;
}

} // namespace

TEST(TerminalAccessoryBar, EveryKeySendsItsFixedBytesOrActsLocally)
{
    const std::map<QString, QByteArray> expected = {
        {u"escape"_s, "\x1b"},
        {u"tab"_s, "\x09"},
        {u"arrowLeft"_s, "\x1b[D"},
        {u"arrowUp"_s, "\x1b[A"},
        {u"arrowDown"_s, "\x1b[B"},
        {u"arrowRight"_s, "\x1b[C"},
        {u"backspace"_s, "\x7f"},
        {u"returnKey"_s, "\x0d"},
        {u"home"_s, "\x1b[H"},
        {u"end"_s, "\x1b[F"},
        {u"pageUp"_s, "\x1b[5~"},
        {u"pageDown"_s, "\x1b[6~"},
        {u"controlC"_s, "\x03"},
        {u"controlD"_s, "\x04"},
        {u"controlZ"_s, "\x1a"},
        {u"controlL"_s, "\x0c"},
        {u"function1"_s, "\x1bOP"},
        {u"function2"_s, "\x1bOQ"},
        {u"function3"_s, "\x1bOR"},
        {u"function4"_s, "\x1bOS"},
        {u"function5"_s, "\x1b[15~"},
        {u"function6"_s, "\x1b[17~"},
        {u"function7"_s, "\x1b[18~"},
        {u"function8"_s, "\x1b[19~"},
        {u"function9"_s, "\x1b[20~"},
        {u"function10"_s, "\x1b[21~"},
        {u"function11"_s, "\x1b[23~"},
        {u"function12"_s, "\x1b[24~"},
        {u"tmuxPrefix"_s, "\x02"},
        {u"tmuxNewWindow"_s, "\x02" "c"},
        {u"tmuxSplitVertical"_s, "\x02%"},
        {u"tmuxSplitHorizontal"_s, "\x02\""},
        {u"tmuxPreviousWindow"_s, "\x02p"},
        {u"tmuxNextWindow"_s, "\x02n"},
        {u"tmuxDetach"_s, "\x02" "d"},
        {u"tmuxCopyMode"_s, "\x02["},
    };
    // With the clipboard empty, paste has nothing to send, matching its absence from the table.
    QGuiApplication::clipboard()->clear();
    // Each key gets its own bar. Keys missing from the table must send nothing through the bar,
    // and bytes() must give nullopt or an empty array for them.
    for (const TerminalAccessoryKey key : TerminalAccessoryKey::allCases()) {
        BarFixture fixture({key});
        // The terminal is in application cursor mode: the bar's bytes do not
        // change with it.
        fixture.terminal.feed("\x1b[?1h\x1b[?66h");
        fixture.sent.clear();
        const QString name = key.rawValue();
        // Repeating keys act on touch down, so they are pressed and released; the rest act on tap.
        if (TerminalAccessoryBar::repeats(key)) {
            fixture.bar.press(name);
            fixture.bar.release(name);
        } else {
            fixture.bar.tap(name);
        }
        const auto found = expected.find(name);
        const QByteArray bytes = found == expected.end() ? QByteArray() : found->second;
        EXPECT_EQ(fixture.allSent(), bytes) << name.toStdString();
        EXPECT_EQ(TerminalAccessoryBar::bytes(key).value_or(QByteArray()), bytes) << name.toStdString();
    }
    // The table lists 36 keys, so six of the 42 send nothing and act locally.
    EXPECT_EQ(TerminalAccessoryKey::allCases().size(), 42);
}

TEST(TerminalAccessoryBar, DividersSeparateNeighbouringGroups)
{
    using K = TerminalAccessoryKey;
    EXPECT_EQ(BarFixture({}).bar.entries().size(), 0);
    // Home sits in a different group from escape and tab: escape, home, tab gives two group
    // changes, and escape, tab, home gives one.
    EXPECT_EQ(dividerCount(BarFixture({K::escape, K::home, K::tab}).bar), 2);
    EXPECT_EQ(dividerCount(BarFixture({K::escape, K::tab, K::home}).bar), 1);
    BarFixture repeated({K::tab, K::escape, K::tab});
    // A repeated key is shown once, at its first position.
    EXPECT_EQ(repeated.bar.keyNames(), (QStringList{u"tab"_s, u"escape"_s}));
    EXPECT_EQ(dividerCount(BarFixture(K::defaultKeys()).bar), 4);
}

TEST(TerminalAccessoryBar, ControlLatchIsReleasedByTheNextKeyThatSends)
{
    using K = TerminalAccessoryKey;
    BarFixture fixture({K::control, K::tab, K::scrollLive});
    QSignalSpy armed(&fixture.bar, &TerminalAccessoryBar::ctrlArmedChanged);

    // Arming control also sets the terminal's control modifier, so typed text is affected too.
    fixture.bar.tap(u"control"_s);
    EXPECT_TRUE(fixture.bar.isCtrlArmed());
    EXPECT_TRUE(fixture.terminal.controlModifier());
    fixture.bar.tap(u"scrollLive"_s); // local keys leave the latch alone
    EXPECT_TRUE(fixture.bar.isCtrlArmed());
    // Tab still sends its fixed byte while control is armed, and that send releases the latch.
    fixture.bar.tap(u"tab"_s);
    EXPECT_EQ(fixture.allSent(), QByteArray("\x09"));
    EXPECT_FALSE(fixture.bar.isCtrlArmed());
    EXPECT_FALSE(fixture.terminal.controlModifier());

    fixture.bar.tap(u"control"_s);
    fixture.bar.tap(u"control"_s);
    EXPECT_FALSE(fixture.bar.isCtrlArmed());
    EXPECT_FALSE(fixture.terminal.controlModifier());
    // Four changes: armed, released by tab, armed, released by the second tap.
    EXPECT_EQ(armed.count(), 4);
}

TEST(TerminalAccessoryBar, LatchUsedUpByTypingShowsAsReleased)
{
    BarFixture fixture({TerminalAccessoryKey::control});
    fixture.bar.tap(u"control"_s);
    // Typed "c" with the latch armed goes out as control-C, and the bar shows the latch released.
    fixture.terminal.sendText(u"c"_s);
    EXPECT_EQ(fixture.allSent(), QByteArray("\x03"));
    EXPECT_FALSE(fixture.bar.isCtrlArmed());
}

// Destroying the bar clears the terminal's control flag, so a latch armed on a bar that is gone
// cannot affect later typing.
TEST(TerminalAccessoryBar, ReleasingTheBarClearsTheTerminalsControlFlag)
{
    TerminalEmulator terminal;
    ManualScheduler scheduler;
    {
        TerminalAccessoryBar bar(&terminal, OttavThemePalette::systemDark(), {TerminalAccessoryKey::control}, scheduler);
        bar.tap(u"control"_s);
        ASSERT_TRUE(terminal.controlModifier());
    }
    EXPECT_FALSE(terminal.controlModifier());
}

TEST(TerminalAccessoryBar, LocalPageScrollMovesAllButTwoRows)
{
    using K = TerminalAccessoryKey;
    struct Case
    {
        int rows;
        int expectedLines;
    };
    // A page scroll moves rows − 2 lines, at least 1: 2 rows move 1 line, 40 rows move 38.
    for (const Case c : {Case{2, 1}, Case{40, 38}}) {
        BarFixture fixture({K::scrollPageUp, K::scrollPageDown, K::scrollLive}, c.rows);
        fixture.terminal.setScrollbackLimit(2500);
        for (int i = 0; i < 200; ++i)
            fixture.terminal.feed("line\r\n");
        const int bottom = fixture.terminal.viewportTop();
        fixture.bar.press(u"scrollPageUp"_s);
        fixture.bar.release(u"scrollPageUp"_s);
        EXPECT_EQ(fixture.terminal.viewportTop(), bottom - c.expectedLines) << c.rows;
        fixture.bar.press(u"scrollPageDown"_s);
        fixture.bar.release(u"scrollPageDown"_s);
        EXPECT_EQ(fixture.terminal.viewportTop(), bottom) << c.rows;
        fixture.terminal.scrollToRow(0);
        fixture.bar.tap(u"scrollLive"_s);
        EXPECT_TRUE(fixture.terminal.isViewportAtBottom());
        // Scroll keys only move the viewport and send nothing.
        EXPECT_EQ(fixture.sent.count(), 0);
    }
}

TEST(TerminalAccessoryBar, CopyAndPasteNeedSomethingToCopyOrPaste)
{
    using K = TerminalAccessoryKey;
    QClipboard *clipboard = QGuiApplication::clipboard();
    BarFixture fixture({K::copy, K::paste});
    fixture.terminal.feed("some output");

    clipboard->setText(u"earlier"_s);
    // Copy with no selection leaves the clipboard as it was.
    fixture.bar.tap(u"copy"_s);
    EXPECT_EQ(clipboard->text(), u"earlier"_s);
    // Columns 5 to 10 of row 0 in "some output" select "output".
    fixture.terminal.setSelection(0, 5, 0, 10);
    fixture.bar.tap(u"copy"_s);
    EXPECT_EQ(clipboard->text(), u"output"_s);

    fixture.bar.tap(u"paste"_s);
    EXPECT_EQ(fixture.allSent(), QByteArray("output"));
    // With the clipboard empty, paste sends nothing, so the count stays at one.
    clipboard->clear();
    fixture.bar.tap(u"paste"_s);
    EXPECT_EQ(fixture.sent.count(), 1);
}

TEST(TerminalAccessoryBar, HeldKeyRepeatsAfterADelayUntilLetGo)
{
    BarFixture fixture({TerminalAccessoryKey::backspace});
    const auto sentCount = [&] { return fixture.allSent().count('\x7f'); };

    // Press sends one byte and nothing more through 399 ms; a second has come by 450 ms, then four
    // more in the next 200 ms, one every 50 ms.
    fixture.bar.press(u"backspace"_s);
    EXPECT_EQ(sentCount(), 1);
    fixture.scheduler.advance(399ms);
    EXPECT_EQ(sentCount(), 1);
    fixture.scheduler.advance(1ms + 50ms);
    EXPECT_EQ(sentCount(), 2);
    fixture.scheduler.advance(200ms);
    EXPECT_EQ(sentCount(), 6);
    fixture.bar.release(u"backspace"_s);
    fixture.scheduler.advance(1s);
    EXPECT_EQ(sentCount(), 6);

    // Sliding off stops at once; sliding back on waits 0.4 s again and does
    // not fire straight away.
    fixture.bar.press(u"backspace"_s);
    fixture.bar.leave(u"backspace"_s);
    fixture.scheduler.advance(1s);
    EXPECT_EQ(sentCount(), 7);
    // Entering again sends nothing at once; the next byte comes only after the delay runs again.
    fixture.bar.enter(u"backspace"_s);
    EXPECT_EQ(sentCount(), 7);
    fixture.scheduler.advance(450ms);
    EXPECT_EQ(sentCount(), 8);
    fixture.bar.release(u"backspace"_s);

    // A tap on a repeating key does nothing by itself: it acts on touch down.
    fixture.bar.tap(u"backspace"_s);
    EXPECT_EQ(sentCount(), 8);
}

TEST(TerminalAccessoryBar, ColoursFollowTheAppliedPalette)
{
    BarFixture fixture({TerminalAccessoryKey::control});
    QSignalSpy themeChanges(&fixture.bar, &TerminalAccessoryBar::themeChanged);
    // The dark palette gives a key alpha near 0.95, black text on an armed key and a shadow
    // opacity of 0.22.
    EXPECT_NEAR(fixture.bar.keyColor().alphaF(), 0.95, 1e-3);
    EXPECT_EQ(fixture.bar.armedKeyTextColor(), QColor(Qt::black));
    EXPECT_DOUBLE_EQ(fixture.bar.keyShadowOpacity(), 0.22);

    fixture.bar.applyTheme(OttavThemePalette::systemLight());
    EXPECT_EQ(themeChanges.count(), 1);
    EXPECT_NEAR(fixture.bar.keyColor().alphaF(), 0.9, 1e-3);
    EXPECT_EQ(fixture.bar.keyColor().rgb(), QColor(0xEE, 0xF2, 0xF7).rgb());
    EXPECT_EQ(fixture.bar.backgroundColor(), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(fixture.bar.armedKeyTextColor(), QColor(Qt::white));
    EXPECT_NEAR(fixture.bar.hairlineColor().alphaF(), 0.25, 1e-3);
    // Applying the same palette again emits no themeChanged.
    fixture.bar.applyTheme(OttavThemePalette::systemLight());
    EXPECT_EQ(themeChanges.count(), 1);
}
