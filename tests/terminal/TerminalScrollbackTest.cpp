#include "terminal/TerminalScrollback.h"
#include "terminal/TerminalTestPrinters.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Line `number` of a stream that has what shell output has: plain and
// coloured runs, wide characters with their second halves, combining marks,
// empty cells, now and then a line far longer than a screen, and rows that
// wrapped (some where a wide character skipped the last cell).
TerminalLine sampleLine(int number)
{
    std::mt19937 draw{unsigned(number)};
    TerminalLine line;
    line.wrapped = number % 3 == 0;
    line.lastCellSkipped = number % 6 == 0;
    const int length = number % 97 == 0 ? 5000 : int(draw() % 120);
    for (int column = 0; column < length; ++column) {
        TerminalCell cell;
        switch (draw() % 9) {
        case 0:
            cell.character = U'\u65e5';
            cell.width = 2;
            line.cells.push_back(cell);
            cell = {};
            cell.width = 0;
            ++column;
            break;
        case 1:
            line.combining.push_back(std::u32string(1 + draw() % 3, U'\u0301'));
            cell.character = U'e';
            cell.combiningIndex = std::uint16_t(line.combining.size());
            break;
        case 2:
            break; // nothing written here
        default:
            cell.character = char32_t(U'!' + (number + column) % 94);
        }
        if (column % 11 < 3) {
            cell.attributes = TerminalCell::Bold | TerminalCell::Underline;
            cell.foreground = TerminalColor::indexed(std::uint8_t(number % 256));
            cell.background = TerminalColor::rgb(std::uint8_t(number), 20, std::uint8_t(column));
        }
        line.cells.push_back(cell);
    }
    return line;
}

} // namespace

TEST(TerminalScrollback, KeepsExactlyTheNewestLinesAfterWrappingManyTimes)
{
    for (const int limit : {0, 1, 2500, 10000}) {
        SCOPED_TRACE(limit);
        TerminalScrollback scrollback(limit);
        const int pushed = 5 * limit + 1234;
        for (int number = 0; number < pushed; ++number)
            scrollback.push(sampleLine(number));

        ASSERT_EQ(scrollback.size(), limit);
        EXPECT_EQ(scrollback.evictedCount(), pushed - limit);
        for (int index = 0; index < limit; ++index)
            ASSERT_EQ(scrollback.line(index), sampleLine(pushed - limit + index)) << index;
    }
}

TEST(TerminalScrollback, TakesLinesBackNewestFirstAndKeepsGoing)
{
    TerminalScrollback scrollback(3000);
    for (int number = 0; number < 7000; ++number)
        scrollback.push(sampleLine(number));
    for (int number = 6999; number >= 6000; --number)
        ASSERT_EQ(scrollback.popNewest(), sampleLine(number));
    for (int number = 6000; number < 6500; ++number)
        scrollback.push(sampleLine(number));
    ASSERT_EQ(scrollback.size(), 2500);
    EXPECT_EQ(scrollback.line(0), sampleLine(4000));
    EXPECT_EQ(scrollback.line(2499), sampleLine(6499));

    scrollback.setLimit(10);
    EXPECT_EQ(scrollback.line(0), sampleLine(6490));
    while (scrollback.popNewest()) {
    }
    EXPECT_EQ(scrollback.size(), 0);
    EXPECT_EQ(scrollback.popNewest(), std::nullopt);
    scrollback.push(sampleLine(1));
    EXPECT_EQ(scrollback.line(0), sampleLine(1));
}

// The newest line stops wrapping when the row that went on from it is
// erased; its mark is cleared in place, whatever the length of the row.
TEST(TerminalScrollback, EndingTheNewestLineKeepsItsCellsAndTheLinesBefore)
{
    for (const int number : {3, 6, 97 * 6, 30}) {
        SCOPED_TRACE(number);
        TerminalScrollback scrollback(100);
        scrollback.push(sampleLine(number + 3));
        TerminalLine newest = sampleLine(number);
        ASSERT_TRUE(newest.wrapped);
        scrollback.push(newest);
        scrollback.endNewestLine();

        newest.wrapped = false;
        newest.lastCellSkipped = false;
        EXPECT_EQ(scrollback.line(1), newest);
        EXPECT_EQ(scrollback.line(0), sampleLine(number + 3));
    }
}
