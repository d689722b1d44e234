#pragma once

#include "terminal/TerminalLine.h"

#include <optional>
#include <vector>

// Cuts the main screen's text again when the terminal's width changes, as
// a terminal that wraps long lines must, or narrowing it would cut them for
// good. Rows go in oldest first, at the old width: the rows of a line that
// wrapped join into that line (a wrapped row counts all the old width's
// cells, whether it kept its blank tail or not), whose cells are then cut
// into rows of the new width. A wide character that would straddle the new
// edge goes on to the next row and leaves the last cell empty, as printing
// it does; that empty cell is not part of the text when the line joins
// again. Trailing blanks of a line are dropped; a followed position (the
// cursor) keeps a cell of its own.
//
// Rows are counted from 0 in the order they go in and in the order they
// come out, and every position of a row that went in can be followed to
// where it is now: selections, links and the viewport stay on their text.
//
// A line is cut as its rows go in, so that one long line (a file with no
// line breaks, thousands of rows long) is never held whole: what is held at
// once is a row or two of cells and, of a line still open, the rows that
// may yet show on the screen.
class TerminalRewrap
{
public:
    struct Position
    {
        int row = 0;
        int column = 0;

        friend bool operator==(const Position &, const Position &) = default;
    };

    // Of a line still open, takeRows() keeps back the last `screenRows`
    // rows: the screen's text may go on from the scrollback's last line,
    // and the screen shows the rows of the whole text's end. The rows
    // before those leave for the scrollback at once.
    TerminalRewrap(int oldColumns, int columns, int screenRows);

    // Whether a row comes out unchanged: no line is open, the row ends its
    // own line and fits. The caller then keeps the row itself and says so
    // with addUnchangedRow(), which spares decoding what needs no change.
    bool keepsAsIs(int cellCount, bool wrapped) const;
    void addUnchangedRow();
    // The next row; `cursorColumn` marks the followed position in it, which
    // may lie past the row's last cell, or at the old width for a cursor
    // that waits to wrap.
    void addRow(const TerminalLine &row, std::optional<int> cursorColumn = std::nullopt);
    // Ends a line that a wrapped last row left open.
    void finish();

    // The rows cut since the last call, in order, but for those a line still
    // open keeps back; rows kept as they were are not among them.
    std::vector<TerminalLine> takeRows();
    // How many rows have come out, kept ones included.
    int rowCount() const { return int(m_rowStarts.size()); }
    // The number of the first row the next takeRows() gives.
    int firstRowToTake() const { return rowCount() - int(m_cut.size()); }

    // Where the followed position is now, once its line was cut.
    std::optional<Position> cursor() const { return m_cursor; }
    // Where a cell of a row that went in is now; none for a row that did
    // not go in, or whose line is still open. A cell past the end of its
    // line answers the last column of the line's last row.
    std::optional<Position> map(int row, int column) const;

private:
    // The first row out that can hold a cell of an old row, and how many
    // cells of its line come before the old row.
    struct Origin
    {
        int firstRow;
        int offset;
    };

    // Cuts the rows that more of the open line follows: whatever comes
    // next, they stay as they are.
    void cutCompleteRows();
    // Cuts the rest of a line that ended.
    void cutOpenLine();
    // Cuts the row that starts at cell `start` of m_open and answers where
    // the next one starts.
    int cutRow(int start, std::optional<int> cursorTarget);

    int m_oldColumns;
    int m_columns;
    int m_screenRows;
    // The open line's cells not cut yet, which start at cell m_openStart of
    // the line.
    TerminalLine m_open;
    int m_openStart = 0;
    bool m_isOpen = false;
    // The first row that went in of the open line, and how many rows of it
    // came out.
    int m_openFirstRowIn = 0;
    int m_openRowsOut = 0;
    // The open line's last row left its last cell empty for a wide
    // character.
    bool m_skipsLastCell = false;
    // The followed position, as a cell offset in the open line, and the end
    // of what was written on its row.
    std::optional<int> m_openCursor;
    int m_openCursorReach = 0;
    std::vector<TerminalLine> m_cut;
    std::vector<Origin> m_origins;
    // For each row out: the offset in its line of its first cell; 0 starts
    // a line.
    std::vector<int> m_rowStarts;
    std::optional<Position> m_cursor;
};
