#pragma once

#include "terminal/TerminalCell.h"

#include <QString>

#include <string>
#include <vector>

// One row of the terminal, on the screen or in the scrollback. Rows in the
// scrollback drop their trailing blank cells, so a line may be shorter than
// the terminal is wide; missing cells read as blank.
struct TerminalLine
{
    std::vector<TerminalCell> cells;
    // Combining marks that follow a cell's base character, referenced by
    // TerminalCell::combiningIndex.
    std::vector<std::u32string> combining;
    // The text goes on in the next row: it reached the terminal's right
    // edge and wrapped, rather than the program ending the line. Such rows
    // join again when the terminal's width changes.
    bool wrapped = false;
    // The row wrapped because a wide character did not fit in its last
    // cell, which holds nothing: that cell is not part of the text.
    bool lastCellSkipped = false;

    // A blank cell for columns past the end.
    TerminalCell cellAt(int column) const;
    // The cell's text: base character and combining marks; a space for an
    // empty cell and nothing for the second half of a wide character.
    QString cellText(int column) const;
    // Appends cell `column` of `line` with its combining marks.
    void appendCell(const TerminalLine &line, int column);
    // The row's text, one entry per cell that starts a character, with the
    // trailing blanks removed.
    QString text() const;
    // The text of a row that wrapped, as part of the line that goes on in
    // the next row: every cell of a row `columns` wide, blanks included, but
    // not a last cell left empty by a wide character that did not fit.
    QString wrappedText(int columns) const;

    friend bool operator==(const TerminalLine &, const TerminalLine &) = default;
};
