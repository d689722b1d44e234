#include "terminal/TerminalRewrap.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// An empty cell in this look shows nothing.
bool looksEmpty(const TerminalCell &cell)
{
    constexpr std::uint8_t showsWhenEmpty = TerminalCell::Reverse | TerminalCell::Underline | TerminalCell::Strike;
    return cell.background.kind == TerminalColor::Kind::Default && !(cell.attributes & showsWhenEmpty);
}

// Nothing was written to the cell, or it was erased in the default colours.
bool isUntouched(const TerminalCell &cell)
{
    return cell.character == 0 && !cell.isContinuation() && cell.combiningIndex == 0 && looksEmpty(cell);
}

// A cell with no text: nothing written, erased in whatever colours, or a
// space in the default look. A line's trailing blanks do not become rows of
// their own at a narrower width.
bool isBlank(const TerminalCell &cell)
{
    if (cell.isContinuation() || cell.combiningIndex != 0)
        return false;
    return cell.character == 0 || (cell.character == U' ' && looksEmpty(cell));
}

// The cells up to the last one that passes `isEmpty`.
template<typename Predicate>
int countUpToLast(const TerminalLine &row, Predicate isEmpty)
{
    int count = int(row.cells.size());
    while (count > 0 && isEmpty(row.cells[size_t(count) - 1]))
        --count;
    return count;
}

} // namespace

TerminalRewrap::TerminalRewrap(int oldColumns, int columns, int screenRows)
    : m_oldColumns(oldColumns)
    , m_columns(std::max(columns, 2))
    , m_screenRows(std::max(screenRows, 0))
{
}

bool TerminalRewrap::keepsAsIs(int cellCount, bool wrapped) const
{
    return !m_isOpen && !wrapped && cellCount <= m_columns;
}

void TerminalRewrap::addUnchangedRow()
{
    m_origins.push_back({rowCount(), 0});
    m_rowStarts.push_back(0);
}

void TerminalRewrap::addRow(const TerminalLine &row, std::optional<int> cursorColumn)
{
    if (m_skipsLastCell && !m_open.cells.empty())
        m_open.cells.pop_back();
    if (!m_isOpen)
        m_openFirstRowIn = int(m_origins.size());
    const int held = int(m_open.cells.size());
    const int offset = m_openStart + held;
    // The rows cut so far end before this one's first cell.
    m_origins.push_back({rowCount(), offset});
    const int count = row.wrapped ? int(row.cells.size()) : countUpToLast(row, isBlank);
    for (int column = 0; column < count; ++column)
        m_open.appendCell(row, column);
    if (row.wrapped && count < m_oldColumns)
        m_open.cells.resize(size_t(held + m_oldColumns));
    if (cursorColumn) {
        m_openCursor = offset + std::max(*cursorColumn, 0);
        m_openCursorReach = offset + countUpToLast(row, isUntouched);
        // Past the old width the cursor waits to wrap after the last cell,
        // even if what was written there was erased since.
        if (*cursorColumn >= m_oldColumns)
            m_openCursorReach = *m_openCursor;
    }
    m_isOpen = row.wrapped;
    m_skipsLastCell = row.wrapped && row.lastCellSkipped;
    if (m_isOpen)
        cutCompleteRows();
    else
        cutOpenLine();
}

void TerminalRewrap::finish()
{
    if (m_isOpen) {
        m_isOpen = false;
        cutOpenLine();
    }
}

std::vector<TerminalLine> TerminalRewrap::takeRows()
{
    const auto kept = qsizetype(m_isOpen ? std::min(m_openRowsOut, m_screenRows) : 0);
    const auto taken = m_cut.end() - kept;
    std::vector<TerminalLine> rows(std::make_move_iterator(m_cut.begin()), std::make_move_iterator(taken));
    m_cut.erase(m_cut.begin(), taken);
    return rows;
}

std::optional<TerminalRewrap::Position> TerminalRewrap::map(int row, int column) const
{
    if (row < 0 || row >= int(m_origins.size()) || (m_isOpen && row >= m_openFirstRowIn))
        return std::nullopt;
    const Origin origin = m_origins[size_t(row)];
    const int offset = origin.offset + std::max(column, 0);
    int out = origin.firstRow;
    while (out + 1 < rowCount() && m_rowStarts[size_t(out) + 1] != 0 && m_rowStarts[size_t(out) + 1] <= offset)
        ++out;
    return Position{out, std::min(offset - m_rowStarts[size_t(out)], m_columns - 1)};
}

// A row is complete once more of the line follows it, not counting a last
// cell that the next row may show was skipped. Only the rest is kept.
void TerminalRewrap::cutCompleteRows()
{
    const int size = int(m_open.cells.size()) - (m_skipsLastCell ? 1 : 0);
    int start = 0;
    while (size - start > m_columns)
        start = cutRow(start, m_openCursor);
    if (start == 0)
        return;
    TerminalLine rest;
    for (int column = start; column < int(m_open.cells.size()); ++column)
        rest.appendCell(m_open, column);
    m_open = std::move(rest);
    m_openStart += start;
}

// The followed position keeps its cell within what was written or
// coloured, spaces included: right after it the position needs a cell of
// its own, even on a new row (the next character goes there). Farther out,
// where nothing was, it stays on that row, as far along as the row allows:
// blanks are not made into rows.
void TerminalRewrap::cutOpenLine()
{
    std::optional<int> target;
    if (m_openCursor) {
        const int size = m_openStart + int(m_open.cells.size());
        target = std::min(*m_openCursor, std::max(m_openCursorReach, size));
        // Spaces, so that the cells stay within reach when cut again.
        TerminalCell space;
        space.character = U' ';
        if (*target >= size)
            m_open.cells.resize(size_t(*target - m_openStart) + 1, space);
    }
    int start = 0;
    do {
        start = cutRow(start, target);
    } while (start < int(m_open.cells.size()));
    m_open = {};
    m_openStart = 0;
    m_openRowsOut = 0;
    m_openCursor.reset();
}

int TerminalRewrap::cutRow(int start, std::optional<int> cursorTarget)
{
    const int size = int(m_open.cells.size());
    int end = std::min(start + m_columns, size);
    // The second half of a wide character must not fall past the edge.
    if (end < size && m_open.cells[size_t(end) - 1].width == 2)
        --end;
    TerminalLine row;
    row.cells.reserve(size_t(m_columns));
    for (int column = start; column < end; ++column)
        row.appendCell(m_open, column);
    if (end < size) {
        row.wrapped = true;
        row.lastCellSkipped = end - start < m_columns;
        row.cells.resize(size_t(m_columns));
    }
    const int lineStart = m_openStart + start;
    if (cursorTarget && *cursorTarget >= lineStart && *cursorTarget < m_openStart + end)
        m_cursor = Position{rowCount(), std::min(*m_openCursor - lineStart, m_columns - 1)};
    m_rowStarts.push_back(lineStart);
    m_cut.push_back(std::move(row));
    ++m_openRowsOut;
    return end;
}
