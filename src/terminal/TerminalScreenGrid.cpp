#include "terminal/TerminalScreenGrid.h"

#include <algorithm>
#include <cstring>
#include <utility>

struct TerminalScreenGridCallbacks
{
    static TerminalScreenGrid &self(void *user) { return *static_cast<TerminalScreenGrid *>(user); }

    static int putGlyph(VTermGlyphInfo *info, VTermPos position, void *user)
    {
        return self(user).putGlyph(info, position);
    }
    static int moveCursor(VTermPos, VTermPos, int visible, void *user)
    {
        self(user).m_client.cursorMoved(visible);
        return 1;
    }
    static int scrollRect(VTermRect rect, int downward, int rightward, void *user)
    {
        return self(user).scrollRect(rect, downward, rightward);
    }
    static int moveRect(VTermRect destination, VTermRect source, void *user)
    {
        return self(user).moveRect(destination, source);
    }
    static int erase(VTermRect rect, int selective, void *user) { return self(user).erase(rect, selective); }
    static int setPenAttribute(VTermAttr attribute, VTermValue *value, void *user)
    {
        return self(user).setPenAttribute(attribute, value);
    }
    static int setProperty(VTermProp property, VTermValue *value, void *user)
    {
        return self(user).setProperty(property, value);
    }
    static int bell(void *user)
    {
        self(user).m_client.bell();
        return 1;
    }
    static int resize(int rows, int columns, VTermPos *delta, void *user)
    {
        return self(user).resize(rows, columns, delta);
    }
    static int setLineInfo(int row, const VTermLineInfo *info, const VTermLineInfo *old, void *user)
    {
        return self(user).setLineInfo(row, info, old);
    }
};

const VTermStateCallbacks &TerminalScreenGrid::callbacks()
{
    static const VTermStateCallbacks callbacks = {
        .putglyph = TerminalScreenGridCallbacks::putGlyph,
        .movecursor = TerminalScreenGridCallbacks::moveCursor,
        .scrollrect = TerminalScreenGridCallbacks::scrollRect,
        .moverect = nullptr,
        .erase = TerminalScreenGridCallbacks::erase,
        .initpen = nullptr,
        .setpenattr = TerminalScreenGridCallbacks::setPenAttribute,
        .settermprop = TerminalScreenGridCallbacks::setProperty,
        .bell = TerminalScreenGridCallbacks::bell,
        .resize = TerminalScreenGridCallbacks::resize,
        .setlineinfo = TerminalScreenGridCallbacks::setLineInfo,
    };
    return callbacks;
}

TerminalScreenGrid::TerminalScreenGrid(VTermState *state, int rows, int columns, Client &client)
    : m_state(state)
    , m_client(client)
    , m_rows(rows)
    , m_columns(columns)
    , m_stateRows(rows)
    , m_main(resized({}, rows, columns))
    , m_alternate(resized({}, rows, columns))
    , m_lineCells(size_t(columns))
{
}

TerminalScreenGrid::Cell *TerminalScreenGrid::cellAt(int row, int column)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return &shown()[size_t(row)][size_t(column)];
}

void TerminalScreenGrid::readCell(int row, int column, VTermScreenCell &cell) const
{
    const Row &cells = shown()[size_t(row)];
    const Cell &source = cells[size_t(column)];
    std::copy(source.chars.begin(), source.chars.end(), cell.chars);
    cell.attrs = source.pen.attributes;
    cell.attrs.reverse = source.pen.attributes.reverse ^ unsigned(m_reverseVideo);
    cell.fg = source.pen.foreground;
    cell.bg = source.pen.background;
    cell.width = column < m_columns - 1 && cells[size_t(column) + 1].chars[0] == continuation ? 2 : 1;
}

void TerminalScreenGrid::readRow(int row, VTermScreenCell *cells) const
{
    for (int column = 0; column < m_columns; ++column)
        readCell(row, column, cells[column]);
}

// Cells a buffer gains hold nothing, in the current pen.
TerminalScreenGrid::Buffer TerminalScreenGrid::resized(const Buffer &buffer, int rows, int columns) const
{
    Cell blank;
    blank.pen = m_pen;
    Buffer result(size_t(rows), Row(size_t(columns), blank));
    for (int row = 0; row < std::min(rows, int(buffer.size())); ++row) {
        const Row &old = buffer[size_t(row)];
        std::copy_n(old.begin(), std::min(columns, int(old.size())), result[size_t(row)].begin());
    }
    return result;
}

int TerminalScreenGrid::putGlyph(VTermGlyphInfo *info, VTermPos position)
{
    Cell *cell = cellAt(position.row, position.col);
    if (!cell)
        return 0;
    int i = 0;
    for (; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i]; ++i) {
        cell->chars[size_t(i)] = info->chars[i];
        cell->pen = m_pen;
    }
    if (i < VTERM_MAX_CHARS_PER_CELL)
        cell->chars[size_t(i)] = 0;
    for (int column = 1; column < info->width; ++column) {
        if (Cell *covered = cellAt(position.row, position.col + column))
            covered->chars[0] = continuation;
    }
    cell->pen.isProtected = info->protected_cell;
    cell->pen.attributes.dwl = info->dwl;
    cell->pen.attributes.dhl = info->dhl;
    m_client.cellsChanged();
    return 1;
}

int TerminalScreenGrid::scrollRect(VTermRect rect, int downward, int rightward)
{
    vterm_scroll_rect(rect, downward, rightward, TerminalScreenGridCallbacks::moveRect, TerminalScreenGridCallbacks::erase,
                      this);
    m_client.cellsChanged();
    return 1;
}

int TerminalScreenGrid::moveRect(VTermRect destination, VTermRect source)
{
    if (destination.start_row == 0 && destination.start_col == 0 && destination.end_col == m_columns
        && !m_alternateShown) {
        for (int row = 0; row < source.start_row; ++row) {
            readRow(row, m_lineCells.data());
            m_client.lineScrolledOff(m_lineCells.data(), m_columns);
        }
    }
    const int downward = source.start_row - destination.start_row;
    const bool wholeRows = source.start_col == 0 && source.end_col == m_columns;
    const int first = downward < 0 ? destination.end_row - 1 : destination.start_row;
    const int end = downward < 0 ? destination.start_row - 1 : destination.end_row;
    const int step = downward < 0 ? -1 : 1;
    Buffer &buffer = shown();
    for (int row = first; row != end; row += step) {
        Row &to = buffer[size_t(row)];
        Row &from = buffer[size_t(row + downward)];
        // The rows left behind are erased next, whatever they hold.
        if (wholeRows)
            std::swap(to, from);
        else
            std::memmove(&to[size_t(destination.start_col)], &from[size_t(source.start_col)],
                         size_t(source.end_col - source.start_col) * sizeof(Cell));
    }
    return 1;
}

int TerminalScreenGrid::erase(VTermRect rect, bool selective)
{
    for (int row = rect.start_row; row < m_stateRows && row < rect.end_row; ++row) {
        const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
        for (int column = rect.start_col; column < rect.end_col; ++column) {
            Cell *cell = cellAt(row, column);
            if (!cell || (selective && cell->pen.isProtected))
                continue;
            cell->chars[0] = 0;
            cell->pen = m_pen;
            cell->pen.attributes.dwl = info->doublewidth;
            cell->pen.attributes.dhl = info->doubleheight;
        }
    }
    m_client.cellsChanged();
    return 1;
}

int TerminalScreenGrid::setPenAttribute(VTermAttr attribute, VTermValue *value)
{
    switch (attribute) {
    case VTERM_ATTR_BOLD:
        m_pen.attributes.bold = value->boolean;
        return 1;
    case VTERM_ATTR_UNDERLINE:
        m_pen.attributes.underline = unsigned(value->number);
        return 1;
    case VTERM_ATTR_ITALIC:
        m_pen.attributes.italic = value->boolean;
        return 1;
    case VTERM_ATTR_BLINK:
        m_pen.attributes.blink = value->boolean;
        return 1;
    case VTERM_ATTR_REVERSE:
        m_pen.attributes.reverse = value->boolean;
        return 1;
    case VTERM_ATTR_STRIKE:
        m_pen.attributes.strike = value->boolean;
        return 1;
    case VTERM_ATTR_FONT:
        m_pen.attributes.font = unsigned(value->number);
        return 1;
    case VTERM_ATTR_FOREGROUND:
        m_pen.foreground = value->color;
        return 1;
    case VTERM_ATTR_BACKGROUND:
        m_pen.background = value->color;
        return 1;
    default:
        return 0;
    }
}

int TerminalScreenGrid::setProperty(VTermProp property, VTermValue *value)
{
    switch (property) {
    case VTERM_PROP_ALTSCREEN:
        m_alternateShown = value->boolean;
        m_client.cellsChanged();
        break;
    case VTERM_PROP_REVERSE:
        m_reverseVideo = value->boolean;
        m_client.cellsChanged();
        break;
    default:
        break;
    }
    m_client.propertyChanged(property, value);
    return 1;
}

bool TerminalScreenGrid::isBlankFrom(int row, int column) const
{
    const Row &cells = shown()[size_t(row)];
    return std::all_of(cells.begin() + column, cells.end(), [](const Cell &cell) { return cell.chars[0] == 0; });
}

void TerminalScreenGrid::writeCell(int row, int column, const VTermScreenCell &source)
{
    Cell *cell = cellAt(row, column);
    if (!cell)
        return;
    for (size_t i = 0; i < cell->chars.size(); ++i) {
        cell->chars[i] = source.chars[i];
        if (!source.chars[i])
            break;
    }
    cell->pen.attributes.bold = source.attrs.bold;
    cell->pen.attributes.underline = source.attrs.underline;
    cell->pen.attributes.italic = source.attrs.italic;
    cell->pen.attributes.blink = source.attrs.blink;
    cell->pen.attributes.reverse = source.attrs.reverse ^ unsigned(m_reverseVideo);
    cell->pen.attributes.strike = source.attrs.strike;
    cell->pen.attributes.font = source.attrs.font;
    cell->pen.foreground = source.fg;
    cell->pen.background = source.bg;
    if (source.width == 2) {
        if (Cell *covered = cellAt(row, column + 1))
            covered->chars[0] = continuation;
    }
}

// As libvterm's screen: fewer rows push the rows above the cursor (or the
// last written row) into the scrollback; more rows pull lines back from it.
int TerminalScreenGrid::resize(int rows, int columns, VTermPos *delta)
{
    const int oldRows = m_rows;
    const int oldColumns = m_columns;
    m_stateRows = rows;
    if (!m_alternateShown && rows < oldRows) {
        int row = oldRows - 1;
        VTermPos cursor;
        vterm_state_get_cursorpos(m_state, &cursor);
        for (; row >= rows; --row) {
            if (!isBlankFrom(row, 0) || cursor.row == row)
                break;
        }
        const int firstBlankRow = row + 1;
        if (firstBlankRow > rows) {
            scrollRect({.start_row = 0, .end_row = oldRows, .start_col = 0, .end_col = oldColumns},
                       firstBlankRow - rows, 0);
            delta->row -= firstBlankRow - rows;
        }
    }

    m_main = resized(m_main, rows, columns);
    m_alternate = resized(m_alternate, rows, columns);
    m_rows = rows;
    m_columns = columns;
    m_lineCells.assign(size_t(columns), VTermScreenCell{});

    if (rows > oldRows && !m_alternateShown) {
        for (int missing = rows - oldRows; missing > 0; --missing) {
            if (!m_client.lineScrolledBack(m_lineCells.data(), m_columns))
                break;
            scrollRect({.start_row = 0, .end_row = m_rows, .start_col = 0, .end_col = m_columns}, -1, 0);
            for (int column = 0; column < m_columns; column += std::max<int>(1, m_lineCells[size_t(column)].width))
                writeCell(0, column, m_lineCells[size_t(column)]);
            ++delta->row;
        }
    }
    m_client.cellsChanged();
    return 1;
}

int TerminalScreenGrid::setLineInfo(int row, const VTermLineInfo *info, const VTermLineInfo *old)
{
    if (info->doublewidth == old->doublewidth && info->doubleheight == old->doubleheight)
        return 1;
    for (int column = 0; column < m_columns; ++column) {
        Cell *cell = cellAt(row, column);
        cell->pen.attributes.dwl = info->doublewidth;
        cell->pen.attributes.dhl = info->doubleheight;
    }
    if (info->doublewidth)
        erase({.start_row = row, .end_row = row + 1, .start_col = m_columns / 2, .end_col = m_columns}, false);
    m_client.cellsChanged();
    return 1;
}
