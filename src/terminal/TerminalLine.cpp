/*
 * Reads text out of a row of cells. Combining marks are kept in a separate list that cells point
 * into by a one-based index, where 0 means none.
 */
#include "terminal/TerminalLine.h"

TerminalCell TerminalLine::cellAt(int column) const
{
    if (column < 0 || size_t(column) >= cells.size())
        return {};
    return cells[size_t(column)];
}

QString TerminalLine::cellText(int column) const
{
    const TerminalCell cell = cellAt(column);
    // A continuation cell adds no text of its own.
    if (cell.isContinuation())
        return {};
    if (cell.character == 0)
        return QStringLiteral(" ");
    std::u32string codePoints(1, cell.character);
    if (cell.combiningIndex > 0 && cell.combiningIndex <= combining.size())
        codePoints += combining[cell.combiningIndex - 1];
    return QString::fromUcs4(codePoints.data(), qsizetype(codePoints.size()));
}

void TerminalLine::appendCell(const TerminalLine &line, int column)
{
    TerminalCell cell = line.cells[size_t(column)];
    // The index is rewritten to point into this line's list. For example, a cell with index 3
    // copied into a line holding one entry gets index 2.
    if (cell.combiningIndex > 0 && cell.combiningIndex <= line.combining.size()) {
        combining.push_back(line.combining[cell.combiningIndex - 1]);
        cell.combiningIndex = std::uint16_t(combining.size());
    } else {
        cell.combiningIndex = 0;
    }
    cells.push_back(cell);
}

QString TerminalLine::text() const
{
    int end = int(cells.size());
    // Trailing empty cells and plain spaces are trimmed; a space carrying combining marks is kept.
    while (end > 0 && (cells[size_t(end - 1)].character == 0 || cells[size_t(end - 1)].character == U' ')
           && cells[size_t(end - 1)].combiningIndex == 0)
        --end;
    QString result;
    result.reserve(end);
    for (int column = 0; column < end; ++column)
        result += cellText(column);
    return result;
}

QString TerminalLine::wrappedText(int columns) const
{
    // Unlike text(), this keeps trailing blanks and reads exactly `end` columns.
    const int end = lastCellSkipped ? columns - 1 : columns;
    QString result;
    result.reserve(end);
    for (int column = 0; column < end; ++column)
        result += cellText(column);
    return result;
}
