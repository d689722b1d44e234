#include "terminal/TerminalRewrap.h"
#include "terminal/TerminalTestPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Rows are written as text: a wide character (U+65E5) takes two cells, "_"
// is a cell nothing was written to, a space is a written space, "~" puts a
// combining acute accent on the cell before it, a trailing ">" marks a row
// that wrapped, and a trailing "/" one that wrapped because a wide character
// did not fit in its last cell.
TerminalLine rowOf(const QString &text)
{
    TerminalLine row;
    QString cells = text;
    if (cells.endsWith(u'>') || cells.endsWith(u'/')) {
        row.wrapped = true;
        row.lastCellSkipped = cells.endsWith(u'/');
        cells.chop(1);
    }
    for (const QChar c : cells) {
        TerminalCell cell;
        if (c == u'~') {
            row.combining.push_back(U"\u0301");
            row.cells.back().combiningIndex = std::uint16_t(row.combining.size());
            continue;
        }
        if (c != u'_')
            cell.character = c.unicode();
        if (c == QChar(0x65E5)) {
            cell.width = 2;
            row.cells.push_back(cell);
            cell = {};
            cell.width = 0;
        }
        row.cells.push_back(cell);
    }
    return row;
}

// As rowOf() writes it; "!" marks a wide character without its second half.
QString textOf(const TerminalLine &row)
{
    QString text;
    for (size_t column = 0; column < row.cells.size(); ++column) {
        const TerminalCell &cell = row.cells[column];
        if (cell.isContinuation())
            continue;
        text += cell.character == 0 ? QChar(u'_') : QChar(char16_t(cell.character));
        if (cell.width == 2 && (column + 1 == row.cells.size() || !row.cells[column + 1].isContinuation()))
            text += u'!';
        if (cell.combiningIndex > 0 && row.combining[cell.combiningIndex - 1] == U"\u0301")
            text += u'~';
    }
    if (!row.wrapped)
        return text;
    return text + (row.lastCellSkipped ? u'/' : u'>');
}

struct Cut
{
    QStringList rows;
    std::optional<TerminalRewrap::Position> cursor;
};

// The screen's height where it does not matter: rows are taken once all
// went in.
constexpr int screenRows = 24;

Cut cut(int oldColumns, const QStringList &rows, int columns, std::optional<TerminalRewrap::Position> cursor = {})
{
    TerminalRewrap rewrap(oldColumns, columns, screenRows);
    for (int row = 0; row < rows.size(); ++row) {
        const bool hasCursor = cursor && cursor->row == row;
        rewrap.addRow(rowOf(rows[row]), hasCursor ? std::optional<int>(cursor->column) : std::nullopt);
    }
    rewrap.finish();
    Cut result;
    for (const TerminalLine &row : rewrap.takeRows())
        result.rows << textOf(row);
    EXPECT_EQ(rewrap.rowCount(), result.rows.size());
    result.cursor = rewrap.cursor();
    return result;
}

} // namespace

TEST(TerminalRewrap, JoinsWrappedRowsAndCutsThemAtTheNewWidth)
{
    struct Case
    {
        const char *name;
        int oldColumns;
        QStringList rows;
        int columns;
        QStringList expected;
    };
    const Case cases[] = {
        {"a long line, narrower", 10, {u"abcdefghij"_s}, 4, {u"abcd>"_s, u"efgh>"_s, u"ij"_s}},
        {"wrapped rows, wider", 4, {u"abcd>"_s, u"efgh>"_s, u"ij"_s}, 10, {u"abcdefghij"_s}},
        {"wrapped rows, wider but not wide enough", 4, {u"abcd>"_s, u"efgh>"_s, u"ij"_s}, 6, {u"abcdef>"_s, u"ghij"_s}},
        {"lines apart stay apart", 4, {u"ab"_s, u"cd"_s, u""_s, u"ef"_s}, 10, {u"ab"_s, u"cd"_s, u""_s, u"ef"_s}},
        {"trailing blanks of a line go", 8, {u"ab   ___"_s}, 2, {u"ab"_s}},
        {"spaces at the edge of a wrapped row are text", 4, {u"ab  >"_s, u"cd"_s}, 10, {u"ab  cd"_s}},
        {"a wrapped row kept without its blank tail", 4, {u"ab>"_s, u"cd"_s}, 10, {u"ab__cd"_s}},
        {"a wide character moves on instead of straddling the edge", 5, {u"abc\u65e5"_s}, 4,
         {u"abc_/"_s, u"\u65e5"_s}},
        {"the cell a wide character left empty is not text", 4, {u"abc_/"_s, u"\u65e5x"_s}, 8, {u"abc\u65e5x"_s}},
        {"an empty cell that a wide character follows is", 4, {u"abc_>"_s, u"\u65e5x"_s}, 8, {u"abc_\u65e5x"_s}},
        {"a skipped cell dropped from the scrollback's row", 4, {u"abc/"_s, u"\u65e5x"_s}, 8, {u"abc\u65e5x"_s}},
        {"a wide character that ends a line keeps its second half", 4, {u"ab>"_s, u"x\u65e5"_s}, 7,
         {u"ab__x\u65e5"_s}},
        {"combining marks go with their cells", 6, {u"e~abcde~f"_s}, 3, {u"e~ab>"_s, u"cde~>"_s, u"f"_s}},
        {"a line that wrapped last goes on to the end", 3, {u"abc>"_s}, 2, {u"ab>"_s, u"c"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cut(c.oldColumns, c.rows, c.columns).rows, c.expected) << c.name;
}

TEST(TerminalRewrap, CursorKeepsItsCharacter)
{
    struct Case
    {
        const char *name;
        QStringList rows;
        TerminalRewrap::Position cursor;
        int columns;
        QStringList expected;
        TerminalRewrap::Position moved;
    };
    const Case cases[] = {
        {"on a character", {u"abcdefgh"_s}, {0, 5}, 3, {u"abc>"_s, u"def>"_s, u"gh"_s}, {1, 2}},
        {"on a row that goes on from a wrapped one", {u"abcdefgh>"_s, u"ij"_s}, {1, 1}, 12, {u"abcdefghij"_s}, {0, 9}},
        {"right after the text", {u"ab"_s}, {0, 2}, 8, {u"ab "_s}, {0, 2}},
        // The next character goes on a row of its own, as after a wrap.
        {"right after text that fills its rows", {u"abcd"_s}, {0, 4}, 2, {u"ab>"_s, u"cd>"_s, u" "_s}, {2, 0}},
        {"after a written space", {u"$ "_s}, {0, 2}, 8, {u"$  "_s}, {0, 2}},
        {"after written spaces, at a narrower width", {u"Name:      "_s}, {0, 11}, 8, {u"Name:   >"_s, u"    "_s}, {1, 3}},
        {"far past the text, on an empty row", {u""_s}, {0, 7}, 4, {u" "_s}, {0, 3}},
        {"far past the text of a long line", {u"abcdef"_s}, {0, 7}, 4, {u"abcd>"_s, u"ef "_s}, {1, 3}},
        {"waiting to wrap after a character erased since", {u"abcdefg_"_s}, {0, 8}, 4,
         {u"abcd>"_s, u"efg >"_s, u" "_s}, {2, 0}},
        {"in a row below", {u"abcdefgh"_s, u"xy"_s}, {1, 1}, 3, {u"abc>"_s, u"def>"_s, u"gh"_s, u"xy"_s}, {3, 1}},
    };
    for (const Case &c : cases) {
        const Cut result = cut(8, c.rows, c.columns, c.cursor);
        EXPECT_EQ(result.rows, c.expected) << c.name;
        EXPECT_EQ(result.cursor, std::optional(c.moved)) << c.name;
    }
}

// Rows kept as they are still count, and every cell of every row that went
// in can be found again, however the rows came out.
TEST(TerminalRewrap, FollowsPositionsToTheirNewRows)
{
    TerminalRewrap rewrap(6, 4, screenRows);
    ASSERT_TRUE(rewrap.keepsAsIs(3, false));
    rewrap.addUnchangedRow();
    EXPECT_FALSE(rewrap.keepsAsIs(5, false));
    EXPECT_FALSE(rewrap.keepsAsIs(2, true));
    rewrap.addRow(rowOf(u"abcdef>"_s));
    // The line is open until its last row.
    EXPECT_FALSE(rewrap.keepsAsIs(2, false));
    EXPECT_EQ(rewrap.map(1, 0), std::nullopt);
    rewrap.addRow(rowOf(u"ghij"_s));
    ASSERT_TRUE(rewrap.keepsAsIs(1, false));
    rewrap.addUnchangedRow();
    rewrap.finish();
    ASSERT_EQ(rewrap.rowCount(), 5);

    struct Case
    {
        int row;
        int column;
        std::optional<TerminalRewrap::Position> now;
    };
    const Case cases[] = {
        {0, 2, TerminalRewrap::Position{0, 2}},
        {1, 0, TerminalRewrap::Position{1, 0}},
        {1, 5, TerminalRewrap::Position{2, 1}},
        {2, 2, TerminalRewrap::Position{3, 0}},
        // Past the end of the line: its last row, as far as it goes.
        {2, 30, TerminalRewrap::Position{3, 3}},
        {3, 0, TerminalRewrap::Position{4, 0}},
        {4, 0, std::nullopt},
        {-1, 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rewrap.map(c.row, c.column), c.now) << c.row << "," << c.column;
}

// One unbroken line as long as a whole scrollback, cut as the scrollback
// feeds it in: its rows come out as they are cut, and while it is open only
// the rows the screen may show wait. Built whole, such a line took 190 MiB.
TEST(TerminalRewrap, ALongLineIsCutAsItsRowsGoIn)
{
    constexpr int rowsIn = 25000;
    constexpr int screenHeight = 30;
    TerminalRewrap rewrap(80, 33, screenHeight);
    const TerminalLine full = rowOf(QString(80, u'x') + u'>');
    int taken = 0;
    int mostWaiting = 0;
    for (int row = 0; row < rowsIn; ++row) {
        rewrap.addRow(full);
        taken += int(rewrap.takeRows().size());
        mostWaiting = std::max(mostWaiting, rewrap.rowCount() - taken);
    }
    // 2,000,000 cells so far: 60,606 rows of 33 are complete, and all but
    // the last screenful of them came out.
    EXPECT_EQ(taken, 60606 - screenHeight);
    EXPECT_EQ(mostWaiting, screenHeight);
    EXPECT_EQ(rewrap.firstRowToTake(), taken);
    EXPECT_EQ(rewrap.map(rowsIn - 1, 0), std::nullopt) << "the line is still open";

    rewrap.addRow(rowOf(u"end"_s));
    const std::vector<TerminalLine> last = rewrap.takeRows();
    taken += int(last.size());
    ASSERT_FALSE(last.empty());
    // 2,000,003 cells: 60,606 full rows and 5 cells.
    EXPECT_EQ(taken, 60607);
    EXPECT_EQ(textOf(last.back()), u"xxend"_s);
    EXPECT_EQ(rewrap.map(rowsIn - 1, 79), (TerminalRewrap::Position{60606, 1}));
    EXPECT_EQ(rewrap.map(rowsIn, 2), (TerminalRewrap::Position{60606, 4}));
}
