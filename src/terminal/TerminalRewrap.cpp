#include "terminal/TerminalRewrap.h"

#include <algorithm>
#include <utility>

namespace {

// As the screen reads a blank cell: nothing or a space, with nothing that
// would show on an empty cell.
bool isBlank(const TerminalCell &cell)
{
    constexpr std::uint8_t showsWhenEmpty = TerminalCell::Reverse | TerminalCell::Underline | TerminalCell::Strike;
    return !cell.isContinuation() && (cell.character == 0 || (cell.character == U' ' && cell.combiningIndex == 0))
        && cell.background.kind == TerminalColor::Kind::Default && !(cell.attributes & showsWhenEmpty);
}

int usedCellCount(const TerminalLine &row)
{
    int count = int(row.cells.size());
    while (count > 0 && isBlank(row.cells[size_t(count) - 1]))
        --count;
    return count;
}

// The cell a wide character left empty at the end of a row it did not fit.
bool isLeftEmpty(const TerminalCell &cell)
{
    return cell.character == 0 && cell.width == 1 && cell.combiningIndex == 0;
}

} // namespace

TerminalRewrap::TerminalRewrap(int oldColumns, int columns)
    : m_oldColumns(oldColumns)
    , m_columns(std::max(columns, 2))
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
    if (m_isOpen && !m_open.cells.empty() && !row.cells.empty() && row.cells.front().width == 2
        && isLeftEmpty(m_open.cells.back()))
        m_open.cells.pop_back();
    const int offset = int(m_open.cells.size());
    m_origins.push_back({rowCount(), offset});
    const int count = row.wrapped ? int(row.cells.size()) : usedCellCount(row);
    for (int column = 0; column < count; ++column)
        m_open.appendCell(row, column);
    if (row.wrapped && count < m_oldColumns)
        m_open.cells.resize(size_t(offset + m_oldColumns));
    if (cursorColumn)
        m_openCursor = offset + std::max(*cursorColumn, 0);
    m_isOpen = row.wrapped;
    if (!m_isOpen)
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
    return std::exchange(m_cut, {});
}

std::optional<TerminalRewrap::Position> TerminalRewrap::map(int row, int column) const
{
    if (row < 0 || row >= int(m_origins.size()))
        return std::nullopt;
    const Origin origin = m_origins[size_t(row)];
    if (origin.firstRow >= rowCount())
        return std::nullopt;
    const int offset = origin.offset + std::max(column, 0);
    int out = origin.firstRow;
    while (out + 1 < rowCount() && m_rowStarts[size_t(out) + 1] != 0 && m_rowStarts[size_t(out) + 1] <= offset)
        ++out;
    return Position{out, std::min(offset - m_rowStarts[size_t(out)], m_columns - 1)};
}

// The followed position keeps its cell within the text. Past the end it
// stays on the row where the text ends, as far along as that row allows:
// right after the text it needs a cell of its own, even on a new row (the
// next character goes there), but blanks beyond are not made into rows.
void TerminalRewrap::cutOpenLine()
{
    std::optional<int> target;
    if (m_openCursor) {
        target = std::min(*m_openCursor, int(m_open.cells.size()));
        if (*target == int(m_open.cells.size()))
            m_open.cells.resize(m_open.cells.size() + 1);
    }
    const int size = int(m_open.cells.size());
    int start = 0;
    do {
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
            row.cells.resize(size_t(m_columns));
        }
        if (target && *target >= start && *target < end)
            m_cursor = Position{rowCount(), std::min(*m_openCursor - start, m_columns - 1)};
        m_rowStarts.push_back(start);
        m_cut.push_back(std::move(row));
        start = end;
    } while (start < size);
    m_open = {};
    m_openCursor.reset();
}
