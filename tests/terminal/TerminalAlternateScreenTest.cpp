#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextReadings.h"

#include <QPoint>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The first rows of the screen, trimmed.
QStringList firstRows(const TerminalEmulator &terminal, int count)
{
    return screenRows(terminal).mid(0, count);
}

} // namespace

// The alternate screen's modes and the saved cursor as xterm has them: 47
// switches screens and keeps what each shows; 1047 switches too and erases
// the alternate screen when leaving it; 1048 saves and restores the cursor
// as DECSC and DECRC do; 1049 saves the cursor, switches and erases the
// alternate screen, and switching back restores the cursor. Each screen has
// a saved cursor of its own. Each row: the output to an 80 x 24 terminal,
// then the first two rows of the screen shown, where the cursor is
// (column, row) and whether the alternate screen shows.
TEST(TerminalAlternateScreen, ModesSwitchSaveAndEraseAsXtermDoes)
{
    const struct
    {
        const char *name;
        QByteArray output;
        QStringList rows;
        QPoint cursor;
        bool alternate;
    } cases[] = {
        {"47 goes back to the main screen as it was",
         "ORIGINAL-TEXT\r\n\x1b[?47h\x1b[2J\x1b[HALT-SCREEN-TEXT\r\n\x1b[?47l",
         {u"ORIGINAL-TEXT"_s, {}}, {0, 1}, false},
        {"47 keeps what the alternate screen showed", "main\x1b[?47h\x1b[2;1Halt\x1b[?47l\x1b[?47h",
         {{}, u"alt"_s}, {3, 1}, true},
        {"1047 comes up without erasing", "main\x1b[?47h\x1b[2;1Hkept\x1b[?47l\x1b[?1047h", {{}, u"kept"_s}, {4, 1},
         true},
        {"1047 erases the alternate screen when leaving it", "main\x1b[?1047h\x1b[2;1Hgone\x1b[?1047l\x1b[?47h",
         {{}, {}}, {4, 1}, true},
        {"1047 leaves the cursor where it is", "main\x1b[?1047h\x1b[2;1Hgone\x1b[?1047l", {u"main"_s, {}}, {4, 1},
         false},
        {"1048 saves and restores the cursor", "\x1b[3;5H\x1b[?1048h\x1b[6;10H\x1b[?1048l", {{}, {}}, {4, 2}, false},
        {"1049 erases the alternate screen when it comes up",
         "\x1b[?47h\x1b[Hold\x1b[?47lmain\x1b[2;3H\x1b[?1049h", {{}, {}}, {2, 1}, true},
        {"leaving 1049", "main\x1b[2;3H\x1b[?1049h\x1b[Halt\x1b[4;4H\x1b[?1049l", {u"main"_s, {}}, {2, 1}, false},
        {"1049 restores the main screen's cursor when the program saved its own",
         "\x1b[3;3H\x1b[?1049h\x1b[10;10H\x1b" "7\x1b[H\x1b[?1049l", {{}, {}}, {2, 2}, false},
        {"each screen keeps its own cursor (DECSC)",
         "\x1b[7;5H\x1b" "7\x1b[?47h\x1b[15;7H\x1b" "7\x1b[?47l\x1b" "8", {{}, {}}, {4, 6}, false},
        {"each screen keeps its own cursor (1048)",
         "\x1b[7;5H\x1b[?1048h\x1b[?1047h\x1b[15;7H\x1b[?1048h\x1b[?1047l\x1b[?1048l", {{}, {}}, {4, 6}, false},
        {"the alternate screen's cursor", "\x1b[?47h\x1b[5;5H\x1b" "7\x1b[?47l\x1b[2;2H\x1b" "7\x1b[?47h\x1b" "8",
         {{}, {}}, {4, 4}, true},
        {"nothing saved restores the corner", "\x1b[5;5H\x1b" "8", {{}, {}}, {0, 0}, false},
        {"the saved cursor in origin mode", "\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b" "7\x1b[?6l\x1b[H\x1b" "8",
         {{}, {}}, {2, 5}, false},
        {"modes among others in one sequence", "main\x1b[?25;1049h\x1b[Halt\x1b[?1049;25l", {u"main"_s, {}}, {4, 0},
         false},
        {"a full reset goes back to the main screen and erases both",
         "main\x1b[?47h\x1b[Halt\x1b" "c\x1b[?47h", {{}, {}}, {0, 0}, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        TerminalEmulator terminal(80, 24);
        terminal.feed(row.output);
        EXPECT_EQ(firstRows(terminal, 2), row.rows);
        EXPECT_EQ(terminal.cursorPosition(), row.cursor);
        EXPECT_EQ(terminal.isAlternateScreenActive(), row.alternate);
    }

    // Restored in origin mode, the cursor counts from the margins again.
    TerminalEmulator terminal(80, 24);
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
    terminal.feed("\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b" "7\x1b[?6l\x1b[H\x1b" "8\x1b[6n");
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toByteArray(), QByteArray("\x1b[2;3R"));
}

// The pen goes with the saved cursor of its screen, whatever it holds:
// libvterm 0.1.4 takes at most 16 parameters in a sequence, fewer than a pen
// with two direct colours and every attribute reports.
TEST(TerminalAlternateScreen, SavedCursorKeepsThePenOfItsScreen)
{
    TerminalEmulator terminal(20, 4);
    terminal.feed("\x1b[31m\x1b" "7\x1b[?47h\x1b[32m\x1b" "7\x1b[?47l\x1b[0m\x1b" "8a\x1b[?47h\x1b" "8b");
    EXPECT_EQ(terminal.screenLine(0).cellAt(0).foreground, TerminalColor::indexed(2));
    terminal.feed("\x1b[?47l");
    EXPECT_EQ(terminal.screenLine(0).cellAt(0).foreground, TerminalColor::indexed(1));

    terminal.feed("\x1b[H\x1b[1;3;4;5;7;9;38;2;1;2;3;48;2;4;5;6m\x1b" "7\x1b[0m\x1b" "8c");
    const TerminalCell cell = terminal.screenLine(0).cellAt(0);
    EXPECT_EQ(cell.foreground, TerminalColor::rgb(1, 2, 3));
    EXPECT_EQ(cell.background, TerminalColor::rgb(4, 5, 6));
    for (const TerminalCell::Attribute attribute : {TerminalCell::Bold, TerminalCell::Italic, TerminalCell::Underline,
                                                    TerminalCell::Blink, TerminalCell::Reverse, TerminalCell::Strike})
        EXPECT_TRUE(cell.has(attribute)) << int(attribute);
}

// The DEC special graphics set as xterm draws it: 0x5F is a blank, 0x79 and
// 0x7A are "≤" and "≥", 0x7B to 0x7E "π≠£·", 0x61 the checkerboard, in G0
// or shifted in from G1.
TEST(TerminalAlternateScreen, GraphicsSetDrawsAsXterm)
{
    const struct
    {
        const char *name;
        QByteArray output;
        QString row;
    } cases[] = {
        {"designated to G0", "\x1b(0_`ajqyz\x1b(B_y", u" \u25c6\u2592\u2518\u2500\u2264\u2265_y"_s},
        {"shifted in from G1", "\x1b)0\x0e_y\x0f_y", u" \u2264_y"_s},
        {"the last four", "\x1b(0{|}~\x1b(B{|}~", u"\u03c0\u2260\u00a3\u00b7{|}~"_s},
        {"restored with the cursor", "\x1b(0\x1b" "7\x1b(B\x1b" "8_", u""_s},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        TerminalEmulator terminal(20, 4);
        terminal.feed(row.output);
        EXPECT_EQ(terminal.screenLine(0).text(), row.row);
    }
}
