/*
 * Checks TerminalTextSearch and TerminalSearchMatch against a TerminalEmulator fed raw output: the
 * buffer text it exports, copying to the clipboard, decoding of bad UTF-8, how matches are
 * collected, and how find steps through them. Each test feeds a terminal first and then wraps it
 * in a search, and later feeds show up in the next find or updateSearchMatches. The tests read
 * highlight and viewport state from the terminal, not from the search.
 */
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextSearch.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps only the row and column of each match, so expected lists can be written as pairs.
QList<QPair<int, int>> positions(const QList<TerminalSearchMatch> &matches)
{
    QList<QPair<int, int>> result;
    for (const TerminalSearchMatch &match : matches)
        result.append({match.row, match.column});
    return result;
}

} // namespace

TEST(TerminalTextSearch, ExportJoinsWrappedRowsAndBothScreensWhenBothHoldText)
{
    struct Case
    {
        const char *name;
        QByteArray output;
        QString expected;
    };
    // Every case runs on a 20 by 4 terminal: 26 characters of numbers wrap once, 19 a's and a
    // space fill a row exactly, the two-column character cannot use the one column left and moves
    // down, and the 50 w's span three rows while earlier lines scroll off.
    const Case cases[] = {
        {"main screen only", "one\r\ntwo", u"one\ntwo\n"_s},
        {"alternate over a blank main screen", "\x1b[?1049hfull screen", u"full screen\n"_s},
        {"both", "$ top\x1b[?1049h\x1b[Hprocesses", u"$ top\n"_s + TerminalTextSearch::alternateScreenSeparator + u"processes\n"_s},
        {"blank alternate screen", "$ less\x1b[?1049h", u"$ less\n"_s},
        // Lines that wrapped come out whole, as a selection copies them.
        {"a wrapped line", "1 2 3 4 5 6 7 8 9 10 11 12\r\nnext", u"1 2 3 4 5 6 7 8 9 10 11 12\nnext\n"_s},
        {"wrapped at a space", QByteArray(19, 'a') + " bbb", QString(19, u'a') + u" bbb\n"_s},
        {"a wide character that did not fit", QByteArray(19, 'a') + "\xe4\xb8\xad", QString(19, u'a') + u"\u4e2d\n"_s},
        {"from the scrollback into the screen", "one\r\ntwo\r\nthree\r\n" + QByteArray(50, 'w') + "\r\nend\r\nlast",
         u"one\ntwo\nthree\n"_s + QString(50, u'w') + u"\nend\nlast\n"_s},
        {"on the alternate screen", "$ top\x1b[?1049h\x1b[H" + QByteArray(25, 'p'),
         u"$ top\n"_s + TerminalTextSearch::alternateScreenSeparator + QString(25, u'p') + u'\n'},
    };
    for (const Case &c : cases) {
        TerminalEmulator terminal(20, 4);
        terminal.feed(c.output);
        EXPECT_EQ(TerminalTextSearch(terminal).bufferText(), c.expected) << c.name;
    }
}

TEST(TerminalTextSearch, CopyLeavesTheClipboardAloneForABlankBuffer)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"earlier"_s);
    TerminalEmulator terminal(20, 4);
    // Spaces, a tab and empty lines count as blank, so nothing is copied and the earlier clipboard
    // text stays.
    terminal.feed("   \r\n\r\n  \t ");
    TerminalTextSearch search(terminal);

    EXPECT_FALSE(search.copyBufferToPasteboard());
    EXPECT_EQ(clipboard->text(), u"earlier"_s);

    terminal.feed("\r\nhello  ");
    EXPECT_TRUE(search.copyBufferToPasteboard());
    // The blank rows before "hello" stay as empty lines, while the two spaces after it are
    // dropped.
    EXPECT_EQ(clipboard->text(), u"\n\n\nhello\n"_s);
}

TEST(TerminalTextSearch, DecodingReplacesInvalidBytes)
{
    EXPECT_EQ(TerminalTextSearch::decodeTerminalText("caf\xc3\xa9"), u"caf\u00e9"_s);
    // The lone 0xFF and the 0xC3 left without a continuation at the end each become one U+FFFD.
    EXPECT_EQ(TerminalTextSearch::decodeTerminalText("a\xff" "b\xc3"), u"a\ufffdb\ufffd"_s);
    EXPECT_EQ(TerminalTextSearch::decodeTerminalText({}), QString());
}

TEST(TerminalTextSearch, MatchesIgnoreCaseAndAccentsWithoutOverlapping)
{
    const QStringList lines{u"Caf\u00e9 cafe"_s, u""_s, u"CAFE\u0301 aaaa"_s};
    // "CAFÉ" finds the precomposed and the plain spelling in row 0 and the decomposed one in row
    // 2.
    EXPECT_EQ(positions(TerminalSearchMatch::collect(lines, u"CAF\u00c9"_s)),
              (QList<QPair<int, int>>{{0, 0}, {0, 5}, {2, 0}}));
    // "aaaa" starts at column 5 and gives 5 and 7, not 5, 6 and 7, because a match resumes after
    // the previous one.
    EXPECT_EQ(positions(TerminalSearchMatch::collect(lines, u"aa"_s)), (QList<QPair<int, int>>{{2, 5}, {2, 7}}));
    // Columns count characters as seen, so a decomposed accent is one.
    EXPECT_EQ(positions(TerminalSearchMatch::collect(lines, u"a"_s)).mid(2, 2), (QList<QPair<int, int>>{{2, 1}, {2, 5}}));
    EXPECT_TRUE(TerminalSearchMatch::collect(lines, QString()).isEmpty());
}

TEST(TerminalTextSearch, FindStartsAtTheLastMatchThenStepsAndWraps)
{
    TerminalEmulator terminal(20, 5);
    terminal.feed("foo 1\r\nbar\r\nfoo 2\r\nfoo 3");
    TerminalTextSearch search(terminal);

    // The term is trimmed to "FOO", and the first find lands on the last of the three matches
    // (rows 0, 2 and 3), index 2.
    ASSERT_TRUE(search.find(u"  FOO "_s, false));
    EXPECT_EQ(search.cachedSearchTerm(), u"FOO"_s);
    EXPECT_EQ(search.currentSearchMatchIndex(), 2);
    EXPECT_TRUE(terminal.isSearchHighlighted(3, 0));

    // "foo" differs from the cached "FOO", so it counts as a new term and stays on index 2 instead
    // of stepping back.
    search.find(u"foo"_s, true); // a new term starts again at the last match
    EXPECT_EQ(search.currentSearchMatchIndex(), 2);
    search.find(u"foo"_s, true);
    EXPECT_EQ(search.currentSearchMatchIndex(), 1);
    EXPECT_TRUE(terminal.isSearchHighlighted(2, 0));
    // Stepping forward goes from 1 to 2, then wraps around to 0.
    search.find(u"foo"_s, false);
    search.find(u"foo"_s, false);
    EXPECT_EQ(search.currentSearchMatchIndex(), 0);
    EXPECT_TRUE(terminal.isSearchHighlighted(0, 0));

    ASSERT_TRUE(search.find(u"bar"_s, true));
    EXPECT_EQ(search.currentSearchMatchIndex(), 0);
}

TEST(TerminalTextSearch, PositionSurvivesBufferChangesAndShrinksWithTheMatches)
{
    TerminalEmulator terminal(20, 6);
    terminal.feed("x\r\nx\r\nx\r\nx");
    TerminalTextSearch search(terminal);
    // The first find lands on index 3, and the second wraps forward to 0.
    search.find(u"x"_s, false);
    search.find(u"x"_s, false);
    EXPECT_EQ(search.currentSearchMatchIndex(), 0);

    // Same term after new output: stepping goes on from the current match.
    terminal.feed("\r\nx");
    search.find(u"x"_s, false);
    EXPECT_EQ(search.currentSearchMatchIndex(), 1);
    EXPECT_EQ(search.cachedSearchMatches().size(), 5);

    search.find(u"x"_s, false);
    search.find(u"x"_s, false);
    search.find(u"x"_s, false);
    ASSERT_EQ(search.currentSearchMatchIndex(), 4);
    // Only two matches are left after the screen is cleared, so index 4 shrinks to the last one,
    // 1.
    terminal.feed("\x1b[2J\x1b[Hx x");
    EXPECT_EQ(search.updateSearchMatches(u"x"_s).size(), 2);
    EXPECT_EQ(search.currentSearchMatchIndex(), 1);
    terminal.feed("\x1b[2J");
    EXPECT_TRUE(search.updateSearchMatches(u"x"_s).isEmpty());
    EXPECT_FALSE(search.currentSearchMatchIndex().has_value());
}

TEST(TerminalTextSearch, BlankTermEndsTheSearch)
{
    TerminalEmulator terminal(20, 4);
    terminal.feed("needle");
    TerminalTextSearch search(terminal);
    ASSERT_TRUE(search.find(u"needle"_s, false));

    // A term of only whitespace drops the cached term instead of searching for it.
    EXPECT_TRUE(search.updateSearchMatches(u" \t"_s).isEmpty());
    EXPECT_FALSE(search.cachedSearchTerm().has_value());
    ASSERT_TRUE(search.find(u"needle"_s, false));
    // find with a blank term returns false and clears the match index and the terminal's
    // highlight.
    EXPECT_FALSE(search.find(u"   "_s, true));
    EXPECT_FALSE(search.cachedSearchTerm().has_value());
    EXPECT_FALSE(search.currentSearchMatchIndex().has_value());
    EXPECT_FALSE(terminal.searchHighlightRow().has_value());

    ASSERT_TRUE(search.find(u"needle"_s, false));
    search.clearSearch();
    EXPECT_FALSE(terminal.searchHighlightRow().has_value());
    EXPECT_TRUE(search.cachedSearchMatches().isEmpty());
}

TEST(TerminalTextSearch, HighlightLandsOnEveryMatchAndIsCentred)
{
    TerminalEmulator terminal(20, 6);
    terminal.setScrollbackLimit(2500);
    for (int i = 0; i < 10; ++i)
        terminal.feed("hit " + QByteArray::number(i) + "\r\n" + QByteArray(3, '\n').replace("\n", "\r\n"));
    TerminalTextSearch search(terminal);
    ASSERT_TRUE(search.find(u"hit"_s, false));

    // The first find began on the last match, so these ten forward steps wrap to 0 and then visit
    // every hit in order.
    for (int step = 0; step < 10; ++step) {
        search.find(u"hit"_s, false);
        const int index = *search.currentSearchMatchIndex();
        const int row = search.cachedSearchMatches()[index].row;
        EXPECT_EQ(terminal.searchHighlightRow(), row) << "match " << index;
        EXPECT_EQ(terminal.line(*terminal.searchHighlightRow()).text(), u"hit "_s + QString::number(index));
        // The match row is put three rows down in the six-row viewport, clamped between the top
        // and the live end.
        EXPECT_EQ(terminal.viewportTop(), std::min(std::max(row - 3, 0), terminal.maximumViewportTop())) << "match " << index;
    }
}

// A line that wrapped is searched whole, as Copy gives it: an occurrence
// that a wrap split is found and highlighted over the rows it spans, and
// each occurrence counts once.
TEST(TerminalTextSearch, FindsAndHighlightsOccurrencesThatAWrapSplit)
{
    // python3 -c 'print("word "*200)' at 39 columns: 26 rows.
    TerminalEmulator wide(39, 10);
    wide.feed(QByteArray("word ").repeated(200) + "\r\n");
    TerminalTextSearch wordSearch(wide);
    // The 1,000 characters wrap over 26 rows of 39 columns, yet each word counts once, including
    // those the wrap splits.
    EXPECT_EQ(wordSearch.updateSearchMatches(u"word"_s).size(), 200);
    ASSERT_TRUE(wordSearch.find(u"word"_s, false));
    // The 200th word starts at character 995, which is row 25 (25 * 39 = 975), column 20.
    EXPECT_EQ(wide.searchHighlightRow(), 25);
    EXPECT_TRUE(wide.isSearchHighlighted(25, 20));
    EXPECT_EQ(wide.viewportTop(), 17) << "the match's row as near the middle as the live end allows";

    struct Case
    {
        const char *name;
        QByteArray output;
        QString term;
        // Cells (column, row) in the highlight, and cells just outside it.
        QList<QPoint> inside;
        QList<QPoint> outside;
    };
    // In 10 columns, "g" of GHIJKL sits at column 6 and "k" and "l" wrap to row 1; the wide
    // character cannot fit in column 9 and starts row 1.
    const Case cases[] = {
        {"a word split by the wrap", "abcdefghijklmnop", u"GHIJKL"_s, {{6, 0}, {9, 0}, {0, 1}, {1, 1}}, {{5, 0}, {2, 1}}},
        {"over three rows", "abcdefghijklmnopqrstuvwxyz", u"ijklmnopqrstu"_s, {{8, 0}, {0, 1}, {9, 1}, {0, 2}},
         {{7, 0}, {1, 2}}},
        {"a wide character that moved on to the next row", "abcdefghi\xe6\x97\xa5x", u"i\u65e5x"_s,
         {{8, 0}, {0, 1}, {1, 1}, {2, 1}}, {{7, 0}, {3, 1}}},
        {"the line's second occurrence", "ab ab ab ab", u"ab"_s, {{9, 0}, {0, 1}}, {{8, 0}, {1, 1}}},
    };
    // The first forward find lands on the last match, so in "ab ab ab ab" it is the one at column
    // 9 that the wrap splits.
    for (const Case &c : cases) {
        TerminalEmulator terminal(10, 4);
        terminal.feed(c.output);
        TerminalTextSearch search(terminal);
        ASSERT_TRUE(search.find(c.term, false)) << c.name;
        // isSearchHighlighted takes the row first, so y comes before x.
        for (const QPoint cell : c.inside)
            EXPECT_TRUE(terminal.isSearchHighlighted(cell.y(), cell.x())) << c.name << " " << cell.x() << "," << cell.y();
        for (const QPoint cell : c.outside)
            EXPECT_FALSE(terminal.isSearchHighlighted(cell.y(), cell.x())) << c.name << " " << cell.x() << "," << cell.y();
    }
}
