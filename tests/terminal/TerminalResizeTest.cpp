#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList screenRows(const TerminalEmulator &terminal)
{
    QStringList rows;
    for (int row = 0; row < terminal.rows(); ++row)
        rows << terminal.screenLine(row).text();
    return rows;
}

// Every line the terminal holds, rows that wrapped joined, without the
// blank rows at the end.
QString wholeText(TerminalEmulator &terminal)
{
    terminal.setSelection(0, 0, terminal.lineCount() - 1, terminal.columns() - 1);
    QString text = terminal.selectedText();
    terminal.clearSelection();
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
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
