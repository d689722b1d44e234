#pragma once

#include "terminal/TerminalLine.h"
#include "terminal/TerminalRewrap.h"

#include <vterm.h>

#include <QByteArray>

#include <array>
#include <optional>
#include <string>
#include <vector>

// The cells of the terminal's screen, kept from libvterm's state layer in
// place of libvterm's own screen. It behaves as libvterm 0.1.4's screen does
// (what a cell reads as, what an erase leaves, which lines leave for the
// scrollback, how a change of height pushes and pulls lines) but keeps each
// row in a storage of its own: a scroll swaps rows instead of moving the
// whole grid, and a line leaving the screen is handed over in one piece.
// With a screen of 24 rows that scroll was most of the cost of parsing a
// flood.
//
// Unlike libvterm's screen it remembers which rows wrapped, and a change of
// width cuts the main screen's text and its scrollback again instead of
// cutting lines off (TerminalRewrap); the alternate screen is only cut or
// padded, as full-screen programs redraw it.
//
// Two buffers, the main screen and the alternate one; the state's
// callbacks (callbacks()) go to the grid, which passes on what it does not
// keep to its client.
class TerminalScreenGrid
{
public:
    // What the grid does not handle itself.
    class Client
    {
    public:
        virtual ~Client() = default;
        // A main-screen line scrolled off the top, without its blank tail.
        virtual void lineScrolledOff(const TerminalLine &line) = 0;
        // The newest scrollback line, for a row the screen gains at the top
        // when it grows; false when there is none.
        virtual bool lineScrolledBack(TerminalLine &line) = 0;
        // The screen's first row no longer goes on from the newest
        // scrollback line (it was erased): that line does not wrap any more.
        virtual void scrollbackLineEnded() = 0;
        // The main screen's text is cut again (the width changed, or the
        // alternate screen hides it): the scrollback's lines go through
        // `rewrap`, and a newest line that goes on into the screen is left
        // open there for the screen's rows to finish.
        virtual void rewrapScrollback(TerminalRewrap &rewrap) = 0;
        virtual void cellsChanged() = 0;
        virtual void cursorMoved(bool visible) = 0;
        virtual void propertyChanged(VTermProp property, VTermValue *value) = 0;
        virtual void bell() = 0;
    };

    // What a resize did to the main screen's text when it cut it again:
    // where old positions went (rows counted from the oldest scrollback
    // line) and the main screen's cursor, on the same character.
    struct Rewrapped
    {
        TerminalRewrap rewrap;
        VTermPos cursor;
    };

    TerminalScreenGrid(VTermState *state, int rows, int columns, Client &client);
    TerminalScreenGrid(const TerminalScreenGrid &) = delete;
    TerminalScreenGrid &operator=(const TerminalScreenGrid &) = delete;

    static const VTermStateCallbacks &callbacks();

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // A row of the shown buffer, every column, filled in place so that a
    // line reused for every row keeps its storage. Reads as libvterm's
    // screen does: a cell followed by a continuation is wide, reverse video
    // flips the reverse attribute.
    void readLine(int row, TerminalLine &line) const;
    // A row of the main screen, also while the alternate one is shown.
    void readMainLine(int row, TerminalLine &line) const;

    // Whether text wraps at the right edge (DECAWM), which libvterm does not
    // report; set before a resize, which needs to know whether the cursor
    // waits at the edge to wrap.
    void setAutowrap(bool isOn) { m_autowrap = isOn; }

    // Concealed text (SGR 8), which libvterm 0.1.4 does not know: what is
    // printed while it is set keeps its characters but is not shown.
    void setConcealed(bool concealed) { m_pen.isConcealed = concealed; }
    bool isConcealed() const { return m_pen.isConcealed; }

    bool isAlternateShown() const { return m_alternateShown; }
    // libvterm 0.1.4 erases the alternate screen whenever it comes up, where
    // xterm keeps what it showed (modes 47 and 1047). While held, the
    // alternate screen's cells are left as they are when it comes up.
    void holdAlternateScreen(bool held) { m_alternateHeld = held; }
    // Blanks every cell of the alternate screen, also while it is hidden
    // (a full reset).
    void eraseAlternateScreen();

    // Taken once after a resize that cut the main screen's text again.
    std::optional<Rewrapped> takeRewrapped();
    // Taken once after the alternate screen went away, when the main
    // screen's text was cut again behind it: where the main screen's cursor
    // is now, if libvterm put it back where it was when the alternate screen
    // came up (libvterm knows nothing of the new rows).
    std::optional<VTermPos> takeRewrappedMainCursor();

    // The character printed last, with its combining marks, as UTF-8; empty
    // before the first one and when it took no cell (a zero-width character
    // that could not be joined to one).
    QByteArray lastPrintedCharacter() const;

private:
    friend struct TerminalScreenGridCallbacks;

    struct Pen
    {
        VTermColor foreground{};
        VTermColor background{};
        VTermScreenCellAttrs attributes{};
        bool isProtected = false;
        bool isConcealed = false;

        // Field by field: a whole copy was compiled into overlapping
        // unaligned words and made erasing and printing several times slower.
        void assign(const Pen &pen)
        {
            foreground = pen.foreground;
            background = pen.background;
            attributes = pen.attributes;
            isProtected = pen.isProtected;
            isConcealed = pen.isConcealed;
        }
    };
    // Twenty-four bytes: printing, erasing and reading a row touch every
    // cell, so the rare combining marks live apart, in m_marks.
    struct Cell
    {
        // The base character; 0 for nothing written, `continuation` for
        // the second half of a wide character.
        uint32_t character = 0;
        Pen pen;
        // 1-based index into m_marks; 0 for none.
        uint32_t marks = 0;
    };
    using Cells = std::vector<Cell>;
    struct Row
    {
        Cells cells;
        // The row goes on from the row above: text wrapped into it. Row 0
        // of the main screen may go on from the newest scrollback line;
        // that line's own mark says whether it does.
        bool continuation = false;
        // The row above wrapped leaving its last cell empty (see
        // TerminalLine::lastCellSkipped).
        bool afterSkippedCell = false;

        void goOnFrom(const TerminalLine &above)
        {
            continuation = above.wrapped;
            afterSkippedCell = above.wrapped && above.lastCellSkipped;
        }
        void endContinuation() { continuation = afterSkippedCell = false; }
    };
    using Buffer = std::vector<Row>;

    static constexpr uint32_t continuation = uint32_t(-1);

    Buffer &shown() { return m_alternateShown ? m_alternate : m_main; }
    const Buffer &shown() const { return m_alternateShown ? m_alternate : m_main; }
    Cell *cellAt(int row, int column);
    // libvterm's callbacks are kept to the grid's cells whatever its cursor
    // did: a rectangle or position outside the grid would be read or written
    // outside the rows' storage. Debug builds stop there, as it means the
    // cursor left the grid.
    bool contains(VTermPos position) const;
    bool contains(VTermRect rect) const;
    VTermRect clipped(VTermRect rect) const;
    Buffer resized(const Buffer &buffer, int rows, int columns) const;
    bool isBlankFrom(int row, int column) const;
    // The first `count` cells of a row.
    void readCells(const Cells &cells, int count, TerminalLine &line) const;
    // A row of a buffer, every column, marked wrapped when the next row
    // goes on from it.
    void readRow(const Buffer &buffer, int row, TerminalLine &line) const;
    // Marks `line`, row `row` of a buffer, wrapped when the next row goes
    // on from it.
    void readWrap(const Buffer &buffer, int row, TerminalLine &line) const;
    // The cells up to the last one that shows anything.
    int usedCellCount(const Cells &cells) const;
    void writeLine(Row &row, const TerminalLine &line);
    // The cursor waits at the right edge for the next character to wrap.
    bool isWrapPending(VTermPos cursor) const;
    void followCursor(VTermPos position);
    void followRowsMoved(VTermRect destination, VTermRect source);
    void endContinuations(VTermRect rect, int downward);
    void setAlternateShown(bool shown);
    void growFromScrollback(int missingRows, VTermPos *delta);
    void rewrapMain(int rows, int columns);
    // Fits the rows of the main screen cut again to `rows` rows; answers
    // how far the rows moved down.
    int placeRewrappedRows(std::vector<TerminalLine> &lines, int cursorRow, int rows);
    uint32_t addMarks(std::u32string marks);
    void collectMarks();

    int putGlyph(VTermGlyphInfo *info, VTermPos position);
    int scrollRect(VTermRect rect, int downward, int rightward);
    int moveRect(VTermRect destination, VTermRect source);
    int erase(VTermRect rect, bool selective);
    int setPenAttribute(VTermAttr attribute, VTermValue *value);
    int setProperty(VTermProp property, VTermValue *value);
    int resize(int rows, int columns, VTermPos *delta);
    int setLineInfo(int row, const VTermLineInfo *info, const VTermLineInfo *old);

    VTermState *m_state;
    Client &m_client;
    int m_rows;
    int m_columns;
    // The state's row count: during a resize it already has the new one,
    // and rows past it are not erased.
    int m_stateRows;
    Buffer m_main;
    Buffer m_alternate;
    bool m_alternateShown = false;
    bool m_alternateHeld = false;
    bool m_reverseVideo = false;
    Pen m_pen;
    // Combining marks of cells in either buffer. An entry never changes,
    // so cells copied by a move may share it; entries no cell refers to
    // any more are dropped once there are many.
    std::vector<std::u32string> m_marks;
    size_t m_marksToCollectAt = 1024;
    // The line handed over for each row that scrolls off.
    TerminalLine m_scrolledLine;

    // The row of the last glyph written, while the cursor has moved only to
    // just after it: a glyph at the start of the next row then comes from a
    // wrap. -1 for none. libvterm 0.1.4 does not report wraps.
    int m_lastGlyphRow = -1;
    int m_lastGlyphStart = 0;
    int m_lastGlyphEnd = 0;
    bool m_autowrap = true;

    // The main screen's cursor while the alternate screen is shown: where
    // it was when the alternate screen came up, and where the text it stood
    // on is now.
    VTermPos m_mainCursorAtSwitch{};
    VTermPos m_mainCursor{};
    bool m_mainRewrappedBehind = false;
    bool m_mainCursorToRestore = false;
    std::optional<Rewrapped> m_rewrapped;
    // Blank rows under the cursor that text took when cut at a narrower
    // width, given back first when it needs fewer rows again.
    int m_blankRowsLent = 0;

    // The glyph printed last: its characters (ending at the first 0) and
    // its width.
    std::array<uint32_t, VTERM_MAX_CHARS_PER_CELL> m_lastGlyph{};
    int m_lastGlyphWidth = 0;
};
