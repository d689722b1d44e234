#include "terminal/TerminalScreenGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The grid must read exactly as libvterm's own screen does: the same bytes go
// through both, and every cell, the cursor and every line pushed into or
// pulled back from the scrollback are compared after each write.

namespace {

using Line = std::vector<VTermScreenCell>;

bool sameCell(const VTermScreenCell &a, const VTermScreenCell &b)
{
    if (a.chars[0] != b.chars[0] || a.width != b.width)
        return false;
    if (a.chars[0] != uint32_t(-1)) {
        for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && a.chars[i - 1] != 0; ++i) {
            if (a.chars[i] != b.chars[i])
                return false;
        }
    }
    return a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline && a.attrs.italic == b.attrs.italic
        && a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse && a.attrs.strike == b.attrs.strike
        && a.attrs.font == b.attrs.font && a.attrs.dwl == b.attrs.dwl && a.attrs.dhl == b.attrs.dhl
        && vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg);
}

bool sameLine(const Line &a, const Line &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameCell);
}

// A scrollback shared by the pushes and pops of one side.
struct Scrollback
{
    std::vector<Line> pushed;
    std::deque<Line> kept;

    void push(const VTermScreenCell *cells, int columns)
    {
        pushed.emplace_back(cells, cells + columns);
        kept.emplace_back(cells, cells + columns);
    }
    bool pop(VTermScreenCell *cells, int columns)
    {
        if (kept.empty())
            return false;
        Line line = kept.back();
        kept.pop_back();
        line.resize(size_t(columns), line.empty() ? VTermScreenCell{} : line.back());
        std::copy(line.begin(), line.end(), cells);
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
        static const VTermScreenCallbacks callbacks = {
            .sb_pushline = [](int columns, const VTermScreenCell *cells, void *user) {
                static_cast<Scrollback *>(user)->push(cells, columns);
                return 1;
            },
            .sb_popline = [](int columns, VTermScreenCell *cells, void *user) {
                return int(static_cast<Scrollback *>(user)->pop(cells, columns));
            },
        };
        vterm_screen_set_callbacks(screen, &callbacks, &scrollback);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
        vterm_screen_reset(screen, 1);
    }
    ~Reference() { vterm_free(vterm); }

    VTermScreenCell cell(int row, int column) const
    {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        return cell;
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
        grid = std::make_unique<TerminalScreenGrid>(state, rows, columns, *this);
        vterm_state_set_callbacks(state, &TerminalScreenGrid::callbacks(), grid.get());
        vterm_state_reset(state, 1);
    }
    ~Own() override { vterm_free(vterm); }

    void lineScrolledOff(const VTermScreenCell *cells, int columns) override { scrollback.push(cells, columns); }
    bool lineScrolledBack(VTermScreenCell *cells, int columns) override { return scrollback.pop(cells, columns); }
    void cellsChanged() override {}
    void cursorMoved(bool) override {}
    void propertyChanged(VTermProp, VTermValue *) override {}
    void bell() override {}

    VTermScreenCell cell(int row, int column) const
    {
        VTermScreenCell cell{};
        grid->readCell(row, column, cell);
        return cell;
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
        if (a.row != b.row || a.col != b.col)
            return "cursor";
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                if (!sameCell(reference.cell(row, column), own.cell(row, column)))
                    return "cell " + std::to_string(row) + "," + std::to_string(column);
            }
        }
        if (reference.scrollback.pushed.size() != own.scrollback.pushed.size())
            return "pushed line count";
        for (size_t i = 0; i < reference.scrollback.pushed.size(); ++i) {
            if (!sameLine(reference.scrollback.pushed[i], own.scrollback.pushed[i]))
                return "pushed line " + std::to_string(i);
        }
        return {};
    }

    Reference reference;
    Own own;
    int rows;
    int columns;
};

const std::vector<std::string> fragments = {
    "plain text ", "\r\n", "\n", "\r", "\t", "\b", "\x1b[31m", "\x1b[0m", "\x1b[7m", "\x1b[1;4;9;3;5m", "\x1b[21m",
    "\x1b[38;5;208m", "\x1b[48;2;1;2;3m", "\x1b[44m", "\x1b[11m", "\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J",
    "\x1b[2J", "\x1b[H", "\x1b[5;10H", "\x1b[30;90H", "\x1b[3L", "\x1b[2M", "\x1b[4@", "\x1b[3P", "\x1b[2X", "\x1b[5;15r",
    "\x1b[r", "\x1bM", "\x1bD", "\x1b" "E", "\x1b[2S", "\x1b[3T", "\x1b[100S", "\x1b#8", "\x1b#6", "\x1b#3", "\x1b#4",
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
    for (const std::string &fragment : fragments) {
        SideBySide sides(12, 30);
        sides.write("line one\r\nline two\r\n\x1b[32mgreen\x1b[0m\r\n");
        sides.write(fragment);
        sides.write("after" + fragment + "more\r\n");
        ASSERT_EQ(sides.difference(), "") << "fragment " << testing::PrintToString(fragment);
    }

    for (const bool withResizes : {false, true}) {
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
