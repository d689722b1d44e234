#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextReadings.h"

#include <gtest/gtest.h>

#include <random>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every line the terminal holds, rows that wrapped joined.
QString wholeText(TerminalEmulator &terminal)
{
    return joinedLines(terminal).join(u'\n');
}

const QByteArray loginMessage = "Linux host 6.1.0-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 x86_64\r\n\r\n"
                                "The programs included with the Debian GNU/Linux system are free software;\r\n"
                                "the exact distribution terms for each program are described in the\r\n"
                                "individual files in /usr/share/doc/*/copyright.\r\n\r\n"
                                "me@host:~$ ";

} // namespace

// A split and an unsplit, a rotated phone: narrowing the terminal and
// widening it again gives back the screen it showed, every line whole.
TEST(TerminalResize, NarrowingAndWideningAgainKeepEveryLineWhole)
{
    for (const int narrow : {40, 23, 9}) {
        TerminalEmulator terminal(80, 24);
        terminal.feed(loginMessage);
        const QStringList before = screenRows(terminal);
        const QString text = wholeText(terminal);
        const QPoint cursor = terminal.cursorPosition();

        terminal.resize(narrow, 24);
        EXPECT_EQ(wholeText(terminal), text) << narrow;
        terminal.resize(80, 24);
        EXPECT_EQ(screenRows(terminal), before) << narrow;
        EXPECT_EQ(terminal.cursorPosition(), cursor) << narrow;
    }
}

// A half-empty screen: lines that need more rows take the blank rows under
// the prompt, and the text stays in view; it gives them back when widened.
TEST(TerminalResize, NarrowingTakesTheBlankRowsUnderThePromptFirst)
{
    TerminalEmulator terminal(80, 24);
    terminal.feed(loginMessage);
    const QStringList before = screenRows(terminal);
    terminal.resize(40, 24);
    EXPECT_EQ(terminal.scrollbackLineCount(), 0);
    EXPECT_EQ(terminal.screenLine(0).text(), u"Linux host 6.1.0-18-amd64 #1 SMP PREEMPT"_s);
    EXPECT_EQ(terminal.cursorPosition(), QPoint(11, 10));
    terminal.resize(80, 24);
    EXPECT_EQ(screenRows(terminal), before);
}

// What is typed after a resize goes where it would have gone before: the
// cursor stays on its character, also when it waited at the right edge for
// the next character to wrap.
TEST(TerminalResize, TypingAfterAResizeContinuesTheLine)
{
    struct Case
    {
        const char *name;
        QByteArray output;
        int columns;
        QString line;
    };
    const Case cases[] = {
        {"at the end of a prompt", "me@host:~$ echo hello", 8, u"me@host:~$ echo helloX"_s},
        {"inside the line", "me@host:~$ echo hi\x1b[2D", 7, u"me@host:~$ echo Xi"_s},
        {"waiting at the edge", "me@host:~$ 123456789", 13, u"me@host:~$ 123456789X"_s},
        {"after a wide character", "me@host:~$ \xe6\x97\xa5\xe6\x9c\xac", 6, u"me@host:~$ \u65e5\u672cX"_s},
        {"waiting at the edge after a wide character", "me@host:~$ 1234567\xe6\x97\xa5", 13,
         u"me@host:~$ 1234567\u65e5X"_s},
        // Without autowrap the cursor stays on the last character.
        {"at the edge with autowrap off", "\x1b[?7lme@host:~$ 123456789", 13, u"me@host:~$ 12345678X"_s},
    };
    for (const Case &c : cases) {
        TerminalEmulator terminal(20, 6);
        terminal.feed(c.output);
        terminal.resize(c.columns, 6);
        terminal.feed("X");
        terminal.resize(40, 6);
        EXPECT_EQ(terminal.screenLine(0).text(), c.line) << c.name;
    }
}

// Full-screen programs redraw their own screen: the alternate screen is
// only cut or padded. The main screen behind it is cut again, and the
// shell's cursor comes back on its character when the program leaves.
TEST(TerminalResize, AlternateScreenIsNotRewrappedButTheMainScreenBehindItIs)
{
    TerminalEmulator terminal(20, 5);
    terminal.feed("one\r\na line of twenty-six chars\r\n$ vi");
    terminal.feed("\x1b[?1049h\x1b[H\x1b[2Jeditor line that is long\r\nsecond");
    terminal.resize(10, 5);
    EXPECT_EQ(screenRows(terminal), (QStringList{u"editor lin"_s, u"long"_s, u"second"_s, u""_s, u""_s}));
    const QStringList main = QString::fromUtf8(terminal.exportText(TerminalEmulator::Buffer::Normal)).split(u'\n');
    EXPECT_EQ(main, (QStringList{u"one"_s, u"a line of"_s, u"twenty-six"_s, u" chars"_s, u"$ vi"_s, u""_s}));

    // The shell's next prompt goes under its last line, not over it.
    terminal.feed("\x1b[?1049l\r\n> ");
    EXPECT_EQ(screenRows(terminal), (QStringList{u"a line of"_s, u"twenty-six"_s, u" chars"_s, u"$ vi"_s, u">"_s}));
    terminal.resize(30, 5);
    EXPECT_EQ(wholeText(terminal), u"one\na line of twenty-six chars\n$ vi\n>"_s);
}

TEST(TerminalResize, ScrolledBackViewAndSelectionStayOnTheirText)
{
    TerminalEmulator terminal(30, 4);
    for (int i = 10; i <= 50; ++i)
        terminal.feed("line " + QByteArray::number(i) + " with words\r\n");
    terminal.scrollToRow(10);
    const QString top = terminal.line(10).text();
    const int selected = terminal.viewportTop() + 1;
    terminal.setSelection(selected, 5, selected, 16);
    const QString selection = terminal.selectedText();
    ASSERT_EQ(selection, u"21 with word"_s);

    for (const int columns : {12, 7, 30, 50}) {
        terminal.resize(columns, 4);
        EXPECT_EQ(terminal.line(terminal.viewportTop()).text(), top.left(columns).trimmed()) << columns;
        EXPECT_EQ(terminal.selectedText(), selection) << columns;
    }
}

// A line longer than the screen that starts in the scrollback and ends on
// the screen is cut again whole, its last rows on the screen above the
// prompt, wider and narrower.
TEST(TerminalResize, ALongLineGoingOnIntoTheScreenIsCutAgainWhole)
{
    QByteArray line;
    for (int i = 0; i < 301; ++i)
        line += char('a' + i % 26);
    const QString text = QString::fromLatin1(line);
    TerminalEmulator terminal(10, 4);
    terminal.feed("top\r\n" + line + "\r\n$ ");
    ASSERT_EQ(terminal.scrollbackLineCount(), 29);

    struct Case
    {
        int columns;
        int scrollback;
        QStringList screen;
    };
    const Case cases[] = {
        {25, 11, {text.mid(250, 25), text.mid(275, 25), text.mid(300), u"$"_s}},
        {7, 41, {text.mid(280, 7), text.mid(287, 7), text.mid(294, 7), u"$"_s}},
        {10, 29, {text.mid(280, 10), text.mid(290, 10), text.mid(300), u"$"_s}},
    };
    for (const Case &c : cases) {
        terminal.resize(c.columns, 4);
        EXPECT_EQ(wholeText(terminal), u"top\n"_s + text + u"\n$"_s) << c.columns;
        EXPECT_EQ(terminal.scrollbackLineCount(), c.scrollback) << c.columns;
        EXPECT_EQ(screenRows(terminal), c.screen) << c.columns;
        EXPECT_EQ(terminal.cursorPosition(), QPoint(2, 3)) << c.columns;
    }
}

// Narrowing makes more rows: the oldest go once the scrollback is full,
// and the newest stay whole.
TEST(TerminalResize, ScrollbackKeepsItsLimitWhenLinesTakeMoreRows)
{
    TerminalEmulator terminal(40, 5);
    terminal.setScrollbackLimit(100);
    for (int i = 1; i <= 200; ++i)
        terminal.feed("entry " + QByteArray::number(i).rightJustified(3, '0') + " and the rest of its line\r\n");
    terminal.resize(10, 5);
    EXPECT_EQ(terminal.scrollbackLineCount(), 100);
    terminal.resize(40, 5);
    const QStringList lines = wholeText(terminal).split(u'\n');
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines.constFirst(), u"entry 175 and the rest of its line"_s);
    EXPECT_EQ(lines.constLast(), u"entry 200 and the rest of its line"_s);
}

// Random output of a shell and of programs that move the cursor about, and
// now and then a narrower width and back: the main screen's text and its
// scrollback read the same as before. With the cursor right after what its
// row holds, as at a prompt, a character typed then lands where it lands in
// a terminal that was not resized (unless the rows under the cursor alone
// fill the narrower screen, which keeps the text and moves the cursor to the
// top). Elsewhere libvterm may keep a wrap pending, or drop one, without a
// sign outside it: at the last column after a character there was erased,
// after one deleted since, or with autowrap switched after it. Each round's
// seed is in the failure message.
TEST(TerminalResize, RandomOutputKeepsItsTextThroughANarrowerWidthAndBack)
{
    static const QByteArray pieces[] = {
        "plain text ", "a longer run of words that goes past the edge of the screen ", "\r\n", "\n", "\r", "\t",
        "\b", "\x1b[31m", "\x1b[0m", "\x1b[7m", "\x1b[44m", "\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[H",
        "\x1b[5;10H", "\x1b[3L", "\x1b[2M", "\x1b[4@", "\x1b[3P", "\x1b[2X", "\x1b[5;15r", "\x1b[r", "\x1bM", "\x1b[2S",
        "\x1b[3T", "\x1b[10C", "\x1b[3A", "\x1b[2B", "\x1b[3G", "\xe6\x97\xa5\xe6\x9c\xac", "e\xcc\x81\xcc\x82",
        "\xf0\x9f\x98\x80", QByteArray(100, 'x'), "\x1b" "7", "\x1b" "8",
    };
    constexpr int columns = 40;
    constexpr int rows = 12;
    // What a terminal went through: output, and narrower widths it came
    // back from.
    using Step = std::variant<QByteArray, int>;
    const auto replay = [](const std::vector<Step> &steps, TerminalEmulator &terminal) {
        terminal.setScrollbackLimit(100000);
        for (const Step &step : steps) {
            if (const auto *bytes = std::get_if<QByteArray>(&step)) {
                terminal.feed(*bytes);
            } else {
                terminal.resize(std::get<int>(step), rows);
                terminal.resize(columns, rows);
            }
        }
    };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        std::vector<Step> steps;
        TerminalEmulator terminal(columns, rows);
        replay(steps, terminal);
        for (int step = 0; step < 300; ++step) {
            steps.push_back(pieces[random() % std::size(pieces)]);
            terminal.feed(std::get<QByteArray>(steps.back()));
            if (random() % 10 != 0)
                continue;
            const QString text = wholeText(terminal);
            const QPoint cursor = terminal.cursorPosition();
            const TerminalLine cursorLine = terminal.screenLine(cursor.y());
            int written = 0;
            for (int column = 0; column < columns; ++column) {
                const TerminalCell cell = cursorLine.cellAt(column);
                const bool untouched = cell.character == 0 && !cell.isContinuation() && cell.combiningIndex == 0
                    && cell.background == TerminalColor{}
                    && !(cell.attributes & (TerminalCell::Reverse | TerminalCell::Underline | TerminalCell::Strike));
                written = untouched ? written : column + 1;
            }
            bool typedInPlace = cursor.x() == written && cursor.x() < columns - 1;
            const int narrow = 2 + int(random() % (columns - 2));
            terminal.resize(narrow, rows);
            typedInPlace = typedInPlace && terminal.cursorPosition().y() > 0;
            terminal.resize(columns, rows);
            ASSERT_EQ(wholeText(terminal), text) << "seed " << seed << " step " << step;
            if (typedInPlace) {
                TerminalEmulator unresized(columns, rows);
                replay(steps, unresized);
                unresized.feed("@");
                terminal.feed("@");
                ASSERT_EQ(wholeText(terminal), wholeText(unresized)) << "seed " << seed << " step " << step;
            }
            steps.push_back(narrow);
            if (typedInPlace)
                steps.push_back("@");
        }
    }
}
