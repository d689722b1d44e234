#include "terminal/TerminalScreenGrid.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

TerminalColor fromVterm(const VTermColor &color)
{
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&color))
        return TerminalColor::indexed(color.indexed.idx);
    return TerminalColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

VTermColor toVterm(TerminalColor color, const VTermColor &defaultColor)
{
    VTermColor result = defaultColor;
    switch (color.kind) {
    case TerminalColor::Kind::Default:
        break;
    case TerminalColor::Kind::Indexed:
        vterm_color_indexed(&result, color.index);
        break;
    case TerminalColor::Kind::Rgb:
        vterm_color_rgb(&result, color.index, color.green, color.blue);
        break;
    }
    return result;
}

std::uint8_t attributesOf(const VTermScreenCellAttrs &attributes, bool reverseVideo)
{
    std::uint8_t result = 0;
    if (attributes.bold)
        result |= TerminalCell::Bold;
    if (attributes.underline)
        result |= TerminalCell::Underline;
    if (attributes.italic)
        result |= TerminalCell::Italic;
    if (attributes.blink)
        result |= TerminalCell::Blink;
    if (attributes.reverse ^ unsigned(reverseVideo))
        result |= TerminalCell::Reverse;
    if (attributes.strike)
        result |= TerminalCell::Strike;
    return result;
}

// Compared as bytes: pens that look the same but were written apart may
// differ in unused bits, and are then merely worked out again.
template<typename Pen>
bool sameLook(const Pen &a, const Pen &b)
{
    return std::memcmp(&a.foreground, &b.foreground, sizeof a.foreground) == 0
        && std::memcmp(&a.background, &b.background, sizeof a.background) == 0
        && std::memcmp(&a.attributes, &b.attributes, sizeof a.attributes) == 0;
}

} // namespace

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
{
}

TerminalScreenGrid::Cell *TerminalScreenGrid::cellAt(int row, int column)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return &shown()[size_t(row)][size_t(column)];
}

void TerminalScreenGrid::readLine(int row, TerminalLine &line) const
{
    readCells(shown()[size_t(row)], m_columns, line);
}

void TerminalScreenGrid::readCells(const Row &cells, int count, TerminalLine &line) const
{
    line.combining.clear();
    line.cells.resize(size_t(count));
    for (size_t column = 0; column < size_t(count); ++column) {
        const Cell &source = cells[column];
        TerminalCell &cell = line.cells[column];
        const uint32_t first = source.character;
        cell.combiningIndex = 0;
        if (first == continuation) {
            cell.character = 0;
            cell.width = 0;
        } else {
            cell.character = first;
            cell.width = column + 1 < cells.size() && cells[column + 1].character == continuation ? 2 : 1;
            if (first != 0 && source.marks != 0) {
                line.combining.push_back(m_marks[source.marks - 1]);
                cell.combiningIndex = std::uint16_t(line.combining.size());
            }
        }
        // Neighbours mostly share their pen: its look is worked out once.
        if (column > 0 && sameLook(source.pen, cells[column - 1].pen)) {
            const TerminalCell &previous = line.cells[column - 1];
            cell.attributes = previous.attributes;
            cell.foreground = previous.foreground;
            cell.background = previous.background;
        } else {
            cell.attributes = attributesOf(source.pen.attributes, m_reverseVideo);
            cell.foreground = fromVterm(source.pen.foreground);
            cell.background = fromVterm(source.pen.background);
        }
    }
}

int TerminalScreenGrid::usedCellCount(const Row &cells) const
{
    int count = int(cells.size());
    while (count > 0) {
        const Cell &cell = cells[size_t(count) - 1];
        const uint32_t first = cell.character;
        const VTermScreenCellAttrs &attributes = cell.pen.attributes;
        const bool blank = (first == 0 || (first == ' ' && cell.marks == 0))
            && VTERM_COLOR_IS_DEFAULT_BG(&cell.pen.background) && !(attributes.reverse ^ unsigned(m_reverseVideo))
            && !attributes.underline && !attributes.strike;
        if (!blank)
            break;
        --count;
    }
    return count;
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
    m_lastGlyphWidth = info->width;
    for (size_t i = 0; i < m_lastGlyph.size(); ++i) {
        m_lastGlyph[i] = info->chars[i];
        if (info->chars[i] == 0)
            break;
    }
    if (position.row < 0 || position.row >= m_rows || position.col < 0 || position.col >= m_columns)
        return 0;
    Row &cells = shown()[size_t(position.row)];
    Cell &cell = cells[size_t(position.col)];
    cell.character = uint32_t(info->chars[0]);
    cell.marks = 0;
    if (info->chars[0] != 0 && info->chars[1] != 0) {
        std::u32string marks;
        for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i] != 0; ++i)
            marks += char32_t(info->chars[i]);
        cell.marks = addMarks(std::move(marks));
    }
    Pen pen = info->chars[0] != 0 ? m_pen : cell.pen;
    pen.isProtected = info->protected_cell;
    pen.attributes.dwl = info->dwl;
    pen.attributes.dhl = info->dhl;
    cell.pen.assign(pen);
    for (int column = position.col + 1; column < position.col + info->width && column < m_columns; ++column)
        cells[size_t(column)].character = continuation;
    m_client.cellsChanged();
    return 1;
}

QByteArray TerminalScreenGrid::lastPrintedCharacter() const
{
    if (m_lastGlyphWidth <= 0)
        return {};
    const auto end = std::find(m_lastGlyph.begin(), m_lastGlyph.end(), 0u);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(m_lastGlyph.data()), end - m_lastGlyph.begin())
        .toUtf8();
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
            const Row &cells = m_main[size_t(row)];
            readCells(cells, usedCellCount(cells), m_scrolledLine);
            m_client.lineScrolledOff(m_scrolledLine);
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
    Buffer &buffer = shown();
    const int endRow = std::min({rect.end_row, m_stateRows, m_rows});
    const size_t startColumn = size_t(std::max(rect.start_col, 0));
    const size_t endColumn = size_t(std::clamp(rect.end_col, 0, m_columns));
    for (int row = std::max(rect.start_row, 0); row < endRow; ++row) {
        const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
        Pen blank = m_pen;
        blank.attributes.dwl = info->doublewidth;
        blank.attributes.dhl = info->doubleheight;
        Row &cells = buffer[size_t(row)];
        for (size_t column = startColumn; column < endColumn; ++column) {
            Cell &cell = cells[column];
            if (selective && cell.pen.isProtected)
                continue;
            cell.character = 0;
            cell.marks = 0;
            cell.pen.assign(blank);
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
    return std::all_of(cells.begin() + column, cells.end(), [](const Cell &cell) { return cell.character == 0; });
}

// A line taken back from the scrollback, as libvterm's screen writes it: a
// wide character cut off by a narrower screen becomes a space.
void TerminalScreenGrid::writeLine(int row, const TerminalLine &line)
{
    VTermColor defaultForeground;
    VTermColor defaultBackground;
    vterm_state_get_default_colors(m_state, &defaultForeground, &defaultBackground);
    Row &cells = shown()[size_t(row)];
    for (int column = 0; column < m_columns;) {
        const TerminalCell source = line.cellAt(column);
        const bool fits = column + source.width <= m_columns;
        Cell &cell = cells[size_t(column)];
        cell.marks = 0;
        if (source.isContinuation()) {
            cell.character = continuation;
        } else if (!fits) {
            cell.character = U' ';
        } else {
            cell.character = source.character;
            if (source.combiningIndex > 0 && source.combiningIndex <= line.combining.size()) {
                const std::u32string &marks = line.combining[source.combiningIndex - 1];
                cell.marks = addMarks(marks.substr(0, VTERM_MAX_CHARS_PER_CELL - 1));
            }
        }
        VTermScreenCellAttrs &attributes = cell.pen.attributes;
        attributes.bold = source.has(TerminalCell::Bold);
        attributes.underline = source.has(TerminalCell::Underline) ? VTERM_UNDERLINE_SINGLE : VTERM_UNDERLINE_OFF;
        attributes.italic = source.has(TerminalCell::Italic);
        attributes.blink = source.has(TerminalCell::Blink);
        attributes.reverse = unsigned(source.has(TerminalCell::Reverse)) ^ unsigned(m_reverseVideo);
        attributes.strike = source.has(TerminalCell::Strike);
        attributes.font = 0;
        cell.pen.foreground = toVterm(source.foreground, defaultForeground);
        cell.pen.background = toVterm(source.background, defaultBackground);
        const int width = source.isContinuation() || !fits ? 1 : source.width;
        if (width == 2)
            cells[size_t(column) + 1].character = continuation;
        column += width;
    }
}

uint32_t TerminalScreenGrid::addMarks(std::u32string marks)
{
    if (marks.empty())
        return 0;
    if (m_marks.size() >= m_marksToCollectAt)
        collectMarks();
    m_marks.push_back(std::move(marks));
    return uint32_t(m_marks.size());
}

// Keeps the entries cells still refer to, renumbered.
void TerminalScreenGrid::collectMarks()
{
    std::vector<uint32_t> renumbered(m_marks.size(), 0);
    std::vector<std::u32string> kept;
    for (Buffer *buffer : {&m_main, &m_alternate}) {
        for (Row &cells : *buffer) {
            for (Cell &cell : cells) {
                if (cell.marks == 0)
                    continue;
                uint32_t &now = renumbered[cell.marks - 1];
                if (now == 0) {
                    kept.push_back(std::move(m_marks[cell.marks - 1]));
                    now = uint32_t(kept.size());
                }
                cell.marks = now;
            }
        }
    }
    m_marks = std::move(kept);
    m_marksToCollectAt = std::max<size_t>(1024, 2 * m_marks.size());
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

    if (rows > oldRows && !m_alternateShown) {
        TerminalLine line;
        for (int missing = rows - oldRows; missing > 0; --missing) {
            if (!m_client.lineScrolledBack(line))
                break;
            scrollRect({.start_row = 0, .end_row = m_rows, .start_col = 0, .end_col = m_columns}, -1, 0);
            writeLine(0, line);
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
