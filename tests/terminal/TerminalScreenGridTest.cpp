/*
 * Runs two libvterm instances side by side on the same input: Reference reads libvterm's own
 * screen layer and turns its scrollback callbacks into TerminalLines, while Own puts a
 * TerminalScreenGrid on a bare VTermState as that state's callbacks and receives scrolled-off
 * lines through the grid's Client interface. Each side keeps its own Scrollback, so a resize that
 * pulls lines back takes them from that side's copy. SideBySide writes and resizes both sides
 * together. Its difference() checks the cursor first, then each visible row, then the lines pushed
 * so far, and names the first thing that differs.
 */
#include "terminal/TerminalScreenGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The grid must read exactly as libvterm's own screen does: the same bytes go
// through both, and every row, the cursor and every line pushed into the
// scrollback are compared after each write; lines pulled back on a resize
// come from each side's own copy of the same scrollback.

namespace {

// libvterm's screen cells as the terminal reads them, written apart from the
// grid's own reading so that each checks the other.
TerminalColor colorOf(const VTermColor &color)
{
    // A colour flagged as either default becomes the empty TerminalColor, so the grid must report
    // defaults as empty rather than as the concrete default value.
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&color))
        return TerminalColor::indexed(color.indexed.idx);
    return TerminalColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

TerminalCell cellOf(const VTermScreenCell &source, std::vector<std::u32string> &combining)
{
    TerminalCell cell;
    // In libvterm's screen, a first char of -1 marks the right half of a wide character; it
    // becomes a continuation cell of width 0 with no character.
    if (source.chars[0] == uint32_t(-1)) {
        cell.width = 0;
    } else {
        cell.character = source.chars[0];
        cell.width = std::uint8_t(source.width);
        // Marks are collected only when a base character exists. They are read from chars[1] until
        // a zero or the per-cell limit, stored in the line's combining list, and referenced by a
        // 1-based index, so 0 means no marks.
        if (source.chars[0] != 0 && source.chars[1] != 0) {
            std::u32string marks;
            for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && source.chars[i] != 0; ++i)
                marks += char32_t(source.chars[i]);
            combining.push_back(marks);
            cell.combiningIndex = std::uint16_t(combining.size());
        }
    }
    // Any nonzero libvterm underline style maps to the single Underline attribute; the other flags
    // are plain bits.
    const std::pair<unsigned, TerminalCell::Attribute> flags[] = {
        {source.attrs.bold, TerminalCell::Bold},     {source.attrs.underline, TerminalCell::Underline},
        {source.attrs.italic, TerminalCell::Italic}, {source.attrs.blink, TerminalCell::Blink},
        {source.attrs.reverse, TerminalCell::Reverse}, {source.attrs.strike, TerminalCell::Strike},
    };
    for (const auto &[set, attribute] : flags)
        cell.attributes |= set ? attribute : 0;
    cell.foreground = colorOf(source.fg);
    cell.background = colorOf(source.bg);
    return cell;
}

bool isBlank(const VTermScreenCell &cell)
{
    // Only what shows on an empty cell makes it non-blank: background, reverse, underline and
    // strike. Bold, italic, blink and foreground colour do not.
    return (cell.chars[0] == 0 || (cell.chars[0] == ' ' && cell.chars[1] == 0)) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)
        && !cell.attrs.reverse && !cell.attrs.underline && !cell.attrs.strike;
}

// A line leaving the screen: without its blank tail.
TerminalLine lineOf(const VTermScreenCell *cells, int count, bool withBlankTail)
{
    // Only lines leaving the screen lose their blank tail; on-screen reads pass true so rows are
    // compared at full width.
    while (!withBlankTail && count > 0 && isBlank(cells[count - 1]))
        --count;
    TerminalLine line;
    for (int column = 0; column < count; ++column)
        line.cells.push_back(cellOf(cells[column], line.combining));
    return line;
}

// A scrollback line back into libvterm's screen, with the default colours
// for the cells the line does not have.
void writeCells(const TerminalLine &line, VTermScreenCell *cells, int count, const VTermColor &foreground,
                const VTermColor &background)
{
    for (int column = 0; column < count; ++column) {
        const TerminalCell source = line.cellAt(column);
        VTermScreenCell &cell = cells[column];
        cell = {};
        // A wide character whose second half would fall past the end is written as a plain space
        // of width 1, without its marks. For example, width 2 at column count - 1 gives column + 2
        // > count.
        const bool fits = column + source.width <= count;
        cell.chars[0] = source.isContinuation() ? uint32_t(-1) : fits ? uint32_t(source.character) : uint32_t(' ');
        if (fits && source.combiningIndex > 0) {
            const std::u32string &marks = line.combining[source.combiningIndex - 1];
            // At most VTERM_MAX_CHARS_PER_CELL - 1 marks are copied, since chars[0] holds the
            // base; the zeroes left by cell = {} end the list.
            std::copy_n(marks.begin(), std::min<size_t>(marks.size(), VTERM_MAX_CHARS_PER_CELL - 1), cell.chars + 1);
        }
        cell.width = char(source.isContinuation() || !fits ? 1 : source.width);
        cell.attrs.bold = source.has(TerminalCell::Bold);
        cell.attrs.underline = source.has(TerminalCell::Underline) ? VTERM_UNDERLINE_SINGLE : VTERM_UNDERLINE_OFF;
        cell.attrs.italic = source.has(TerminalCell::Italic);
        cell.attrs.blink = source.has(TerminalCell::Blink);
        cell.attrs.reverse = source.has(TerminalCell::Reverse);
        cell.attrs.strike = source.has(TerminalCell::Strike);
        // Cells start from the state's default colours, which are replaced only where the grid
        // cell carries an indexed or RGB colour.
        cell.fg = foreground;
        cell.bg = background;
        if (source.foreground.kind == TerminalColor::Kind::Indexed)
            vterm_color_indexed(&cell.fg, source.foreground.index);
        else if (source.foreground.kind == TerminalColor::Kind::Rgb)
            vterm_color_rgb(&cell.fg, source.foreground.index, source.foreground.green, source.foreground.blue);
        if (source.background.kind == TerminalColor::Kind::Indexed)
            vterm_color_indexed(&cell.bg, source.background.index);
        else if (source.background.kind == TerminalColor::Kind::Rgb)
            vterm_color_rgb(&cell.bg, source.background.index, source.background.green, source.background.blue);
    }
}

// The lines one side pushed, and those it keeps for pulling back.
struct Scrollback
{
    // Every line ever pushed, in order; difference() compares this list between the two sides.
    std::vector<TerminalLine> pushed;
    // A stack of pushed lines that pop() takes from the newest end.
    std::vector<TerminalLine> kept;

    void push(const TerminalLine &line)
    {
        pushed.push_back(line);
        kept.push_back(line);
    }
    bool pop(TerminalLine &line)
    {
        // Returning false tells the screen there is no line to pull back.
        if (kept.empty())
            return false;
        line = kept.back();
        kept.pop_back();
        return true;
    }
};

struct Reference
{
    Reference(int rows, int columns)
        : vterm(vterm_new(rows, columns))
    {
        vterm_set_utf8(vterm, 1);
        screen = vterm_obtain_screen(vterm);
        // One static callback table serves every Reference; the user pointer registered with it
        // selects the instance.
        static const VTermScreenCallbacks callbacks = {
            .sb_pushline = [](int columns, const VTermScreenCell *cells, void *user) {
                static_cast<Reference *>(user)->scrollback.push(lineOf(cells, columns, false));
                return 1;
            },
            .sb_popline = [](int columns, VTermScreenCell *cells, void *user) {
                auto &self = *static_cast<Reference *>(user);
                TerminalLine line;
                if (!self.scrollback.pop(line))
                    return 0;
                VTermColor foreground;
                VTermColor background;
                // The defaults are read at pop time, because the written bytes may have changed
                // them since the line was pushed.
                vterm_state_get_default_colors(vterm_obtain_state(self.vterm), &foreground, &background);
                writeCells(line, cells, columns, foreground, background);
                return 1;
            },
        };
        vterm_screen_set_callbacks(screen, &callbacks, this);
        // The alternate screen is enabled so the 1049 fragments switch screens on this side as
        // they do on the grid's.
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
        vterm_screen_reset(screen, 1);
    }
    ~Reference() { vterm_free(vterm); }

    TerminalLine line(int row, int columns) const
    {
        // Every column is read, blank tail included, so trailing styled cells take part in the
        // comparison.
        std::vector<VTermScreenCell> cells(size_t(columns), VTermScreenCell{});
        for (int column = 0; column < columns; ++column)
            vterm_screen_get_cell(screen, VTermPos{row, column}, &cells[size_t(column)]);
        return lineOf(cells.data(), columns, true);
    }

    VTerm *vterm;
    VTermScreen *screen;
    Scrollback scrollback;
};

struct Own : TerminalScreenGrid::Client
{
    Own(int rows, int columns)
        : vterm(vterm_new(rows, columns))
    {
        vterm_set_utf8(vterm, 1);
        state = vterm_obtain_state(vterm);
        // The grid is built before it is installed as the state's callbacks, and the reset comes
        // last, so the grid sees the initial reset.
        grid = std::make_unique<TerminalScreenGrid>(state, rows, columns, *this);
        vterm_state_set_callbacks(state, &TerminalScreenGrid::callbacks(), grid.get());
        vterm_state_reset(state, 1);
    }
    ~Own() override { vterm_free(vterm); }

    // Scrolled-off and pulled-back lines go through the same Scrollback type as the Reference
    // side, so both sides follow the same rules.
    void lineScrolledOff(const TerminalLine &line) override { scrollback.push(line); }
    bool lineScrolledBack(TerminalLine &line) override { return scrollback.pop(line); }
    // The remaining notifications do not affect what is compared and are ignored.
    void cellsChanged() override {}
    void cursorMoved(bool) override {}
    void propertyChanged(VTermProp, VTermValue *) override {}
    void bell() override {}

    TerminalLine line(int row) const
    {
        TerminalLine line;
        grid->readLine(row, line);
        return line;
    }

    VTerm *vterm;
    VTermState *state;
    std::unique_ptr<TerminalScreenGrid> grid;
    Scrollback scrollback;
};

struct SideBySide
{
    SideBySide(int rows, int columns)
        : reference(rows, columns)
        , own(rows, columns)
        , rows(rows)
        , columns(columns)
    {
    }

    void write(const std::string &bytes)
    {
        vterm_input_write(reference.vterm, bytes.data(), bytes.size());
        vterm_input_write(own.vterm, bytes.data(), bytes.size());
    }
    // Homes the cursor and resets the margins afterwards, as the terminal
    // does (libvterm can leave its cursor off a smaller grid).
    void resize(int newRows, int newColumns)
    {
        rows = newRows;
        columns = newColumns;
        vterm_set_size(reference.vterm, rows, columns);
        vterm_set_size(own.vterm, rows, columns);
        write("\x1b[r\x1b[H");
    }

    // Empty when both agree, else where they first differ.
    std::string difference() const
    {
        VTermPos a;
        VTermPos b;
        vterm_state_get_cursorpos(vterm_obtain_state(reference.vterm), &a);
        vterm_state_get_cursorpos(own.state, &b);
        // The cursor is compared before any row; rows are checked up to the current height, which
        // resize() keeps up to date.
        if (a.row != b.row || a.col != b.col)
            return "cursor";
        for (int row = 0; row < rows; ++row) {
            if (reference.line(row, columns) != own.line(row))
                return "row " + std::to_string(row);
        }
        // Only pushed lines are compared; the kept stacks differ legitimately after pops.
        if (reference.scrollback.pushed != own.scrollback.pushed)
            return "pushed lines";
        return {};
    }

    Reference reference;
    Own own;
    int rows;
    int columns;
};

// The fragments cover text, line endings, SGR attributes and colours, erasing, scroll regions,
// insert and delete, line attributes, screen alignment, protected cells and selective erase,
// multi-byte UTF-8 sequences, margins, origin mode, autowrap, cursor moves, resets, tabs, a
// line-drawing character set, the alternate screen and cursor save and restore.
const std::vector<std::string> fragments = {
    "plain text ", "\r\n", "\n", "\r", "\t", "\b", "\x1b[31m", "\x1b[0m", "\x1b[7m", "\x1b[1;4;9;3;5m", "\x1b[21m",
    "\x1b[38;5;208m", "\x1b[48;2;1;2;3m", "\x1b[44m", "\x1b[11m", "\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J",
    "\x1b[2J", "\x1b[H", "\x1b[5;10H", "\x1b[30;90H", "\x1b[3L", "\x1b[2M", "\x1b[4@", "\x1b[3P", "\x1b[2X", "\x1b[5;15r",
    "\x1b[r", "\x1bM", "\x1b" "D", "\x1b" "E", "\x1b[2S", "\x1b[3T", "\x1b[100S", "\x1b#8", "\x1b#6", "\x1b#3", "\x1b#4",
    "\x1b#5", "\x1b[?5h", "\x1b[?5l", "\x1b[1\"q", "\x1b[0\"q", "\x1b[?J", "\x1b[?K", "\x1b[?1K",
    "\xe6\x97\xa5\xe6\x9c\xac", "e\xcc\x81\xcc\x82", "\xf0\x9f\x98\x80", "\x1b[?69h\x1b[5;20s", "\x1b[?69l", "\x1b[?6h",
    "\x1b[?6l", "\x1b[?7l", "\x1b[?7h", "\x1b[10C", "\x1b[20A", "\x1b[15B", "\x1b[3G", "\x1b[8d",
    "\x1b[?25l", "\x1b[?25h", std::string(100, 'x'), "\x1b" "c", "\x1b[!p", "\x1b[3g", "\x1bH", "\x1b[I", "\x1b[Z",
    "\x1b(0lqk\x1b(B", "\x1b[?1049h", "\x1b[?1049l", "\x1b" "7", "\x1b" "8",
};

} // namespace

// Every fragment alone, then long random mixes, with and without resizes in
// between; both screens must agree after every write.
TEST(TerminalScreenGrid, ReadsAsLibvtermsScreen)
{
    // Each fragment gets a fresh 12 by 30 pair with three lines already written. The fragment is
    // written alone and then between text, so its effect on the output that follows is checked
    // too.
    for (const std::string &fragment : fragments) {
        SideBySide sides(12, 30);
        sides.write("line one\r\nline two\r\n\x1b[32mgreen\x1b[0m\r\n");
        sides.write(fragment);
        sides.write("after" + fragment + "more\r\n");
        ASSERT_EQ(sides.difference(), "") << "fragment " << testing::PrintToString(fragment);
    }

    for (const bool withResizes : {false, true}) {
        // Fixed seeds make every run repeat the same 20000 steps, with a different sequence for
        // each mode.
        std::mt19937 random(withResizes ? 7 : 3);
        SideBySide sides(10, 24);
        for (int step = 0; step < 20000; ++step) {
            const std::string &fragment = fragments[random() % fragments.size()];
            // libvterm's own screen writes off its grid when a cursor saved
            // on a larger screen comes back; the terminal guards against it.
            if (withResizes && (fragment.find("1049") != std::string::npos || fragment == "\x1b" "8"))
                continue;
            sides.write(fragment);
            if (withResizes && random() % 50 == 0)
                sides.resize(3 + int(random() % 20), 8 + int(random() % 60));
            ASSERT_EQ(sides.difference(), "") << "step " << step << " after " << testing::PrintToString(fragment);
        }
    }
}

// Combining marks are kept apart from the cells and tidied up now and then;
// marks that stay on the screen must survive every tidying.
TEST(TerminalScreenGrid, KeepsCombiningMarksThroughManyRewrites)
{
    SideBySide sides(6, 20);
    // A top line that stays while the region below scrolls.
    sides.write("o\xcc\x88 e\xcc\x81\xcc\x82\x1b[2;6r\x1b[6;1H");
    for (int i = 0; i < 3000; ++i) {
        sides.write("e\xcc\x81\xcc\x82 a\xcc\x88 ");
        // Every 11th round inserts three cells and deletes two at row 6, column 5, then starts a
        // new line, shifting cells that carry marks.
        if (i % 11 == 0)
            sides.write("\x1b[6;5H\x1b[3@\x1b[2P\r\n");
        // Comparing every 500 rounds (0, 500, …) keeps the run fast while still catching lost
        // marks early.
        if (i % 500 == 0)
            ASSERT_EQ(sides.difference(), "") << "after " << i;
    }
    ASSERT_EQ(sides.difference(), "");
}
