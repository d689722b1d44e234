#pragma once

#include "terminal/TerminalLine.h"

#include <vterm.h>

#include <QByteArray>

#include <array>
#include <string>
#include <vector>

// The cells of the terminal's screen, kept from libvterm's state layer in
// place of libvterm's own screen. It behaves as libvterm 0.1.4's screen does
// (what a cell reads as, what an erase leaves, which lines leave for the
// scrollback, how a resize pushes and pulls lines) but keeps each row in a
// storage of its own: a scroll swaps rows instead of moving the whole grid,
// and a line leaving the screen is handed over in one piece. With a screen
// of 24 rows that scroll was most of the cost of parsing a flood.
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
        virtual void cellsChanged() = 0;
        virtual void cursorMoved(bool visible) = 0;
        virtual void propertyChanged(VTermProp property, VTermValue *value) = 0;
        virtual void bell() = 0;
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

        // Field by field: a whole copy was compiled into overlapping
        // unaligned words and made erasing and printing several times slower.
        void assign(const Pen &pen)
        {
            foreground = pen.foreground;
            background = pen.background;
            attributes = pen.attributes;
            isProtected = pen.isProtected;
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
    using Row = std::vector<Cell>;
    using Buffer = std::vector<Row>;

    static constexpr uint32_t continuation = uint32_t(-1);

    Buffer &shown() { return m_alternateShown ? m_alternate : m_main; }
    const Buffer &shown() const { return m_alternateShown ? m_alternate : m_main; }
    Cell *cellAt(int row, int column);
    Buffer resized(const Buffer &buffer, int rows, int columns) const;
    bool isBlankFrom(int row, int column) const;
    // The first `count` cells of a row of the shown buffer.
    void readCells(const Row &cells, int count, TerminalLine &line) const;
    // The cells up to the last one that shows anything.
    int usedCellCount(const Row &cells) const;
    void writeLine(int row, const TerminalLine &line);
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
    bool m_reverseVideo = false;
    Pen m_pen;
    // Combining marks of cells in either buffer. An entry never changes,
    // so cells copied by a move may share it; entries no cell refers to
    // any more are dropped once there are many.
    std::vector<std::u32string> m_marks;
    size_t m_marksToCollectAt = 1024;
    // The line handed over for each row that scrolls off.
    TerminalLine m_scrolledLine;
    // The glyph printed last: its characters (ending at the first 0) and
    // its width.
    std::array<uint32_t, VTERM_MAX_CHARS_PER_CELL> m_lastGlyph{};
    int m_lastGlyphWidth = 0;
};
