/*
 * Keeps the terminal's cells for the main and alternate screens, driven by libvterm's state
 * through the static trampolines in TerminalScreenGridCallbacks, which need this grid as their
 * user pointer. Glyphs, scrolls, erases, pen changes and resizes all write into these buffers, and
 * the client hears of each change. A row records whether it continues the row above, and putGlyph,
 * moveRect, erase and resize keep those flags in step with the text. The last glyph's place drives
 * wrap detection and the cursor's pending wrap. Combining marks live in one shared table that
 * cells refer to by a 1-based index. A change of width cuts the main screen again together with
 * the scrollback through TerminalRewrap, and the client collects the result with takeRewrapped().
 */
#include "terminal/TerminalScreenGrid.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

TerminalColor fromVterm(const VTermColor &color)
{
    // Both default flags map to the Default kind, so a cell's colour kind alone decides how the
    // palette resolves it.
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&color))
        return TerminalColor::indexed(color.indexed.idx);
    return TerminalColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

VTermColor toVterm(TerminalColor color, const VTermColor &defaultColor)
{
    // A Default colour returns the passed colour unchanged; the other kinds overwrite it.
    VTermColor result = defaultColor;
    switch (color.kind) {
    case TerminalColor::Kind::Default:
        break;
    case TerminalColor::Kind::Indexed:
        vterm_color_indexed(&result, color.index);
        break;
    case TerminalColor::Kind::Rgb:
        // For the Rgb kind the red component is carried in index.
        vterm_color_rgb(&result, color.index, color.green, color.blue);
        break;
    }
    return result;
}

std::uint8_t attributesOf(const VTermScreenCellAttrs &attributes, bool concealed, bool reverseVideo)
{
    // Concealment lives on the pen rather than in libvterm's attributes, so the caller passes it
    // in.
    std::uint8_t result = concealed ? TerminalCell::Conceal : 0;
    if (attributes.bold)
        result |= TerminalCell::Bold;
    if (attributes.underline)
        result |= TerminalCell::Underline;
    if (attributes.italic)
        result |= TerminalCell::Italic;
    if (attributes.blink)
        result |= TerminalCell::Blink;
    // The stored reverse flag is combined with screen-wide reverse video by XOR: a reversed cell
    // on a reversed screen (1 ^ 1 = 0) reads as not reversed.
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
    // Only concealment, the colours and the attributes are compared, which is all that the look
    // read from a pen depends on.
    return a.isConcealed == b.isConcealed && std::memcmp(&a.foreground, &b.foreground, sizeof a.foreground) == 0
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
    // Wrap tracking is updated before the client learns of the move.
    static int moveCursor(VTermPos position, VTermPos, int visible, void *user)
    {
        self(user).followCursor(position);
        self(user).m_client.cursorMoved(visible);
        return 1;
    }
    static int scrollRect(VTermRect rect, int downward, int rightward, void *user)
    {
        return self(user).scrollRect(rect, downward, rightward);
    }
    // This is not registered in the callback table: scrollRect passes it to vterm_scroll_rect,
    // which calls it for the part of a scroll whose cells survive.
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
    // A single table serves every grid; the grid arrives through the user pointer. With moverect
    // left null, scrollRect performs the moves and erases itself.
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

// m_stateRows starts equal to m_rows and only differs while resize() is running.
TerminalScreenGrid::TerminalScreenGrid(VTermState *state, int rows, int columns, Client &client)
    : m_state(state)
    , m_client(client)
    , m_rows(rows)
    , m_columns(columns)
    , m_stateRows(rows)
{
    // Made here, with the pen made: blank cells take it, and the alternate
    // screen shows its first cells when it comes up unerased (mode 47).
    m_main = resized({}, rows, columns);
    m_alternate = resized({}, rows, columns);
}

// Returns null outside the shown grid. The pointer refers into the shown buffer and is invalidated
// when resize reassigns that buffer.
TerminalScreenGrid::Cell *TerminalScreenGrid::cellAt(int row, int column)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return &shown()[size_t(row)].cells[size_t(column)];
}

bool TerminalScreenGrid::contains(VTermPos position) const
{
    return position.row >= 0 && position.row < m_rows && position.col >= 0 && position.col < m_columns;
}

// The end fields are exclusive, so a rect may end exactly at m_rows or m_columns.
bool TerminalScreenGrid::contains(VTermRect rect) const
{
    return rect.start_row >= 0 && rect.end_row <= m_rows && rect.start_col >= 0 && rect.end_col <= m_columns;
}

// The end is never allowed to fall before the start, so an inverted rect becomes empty; e.g. rows
// -2..30 on a 24-row grid give 0..24.
VTermRect TerminalScreenGrid::clipped(VTermRect rect) const
{
    rect.start_row = std::clamp(rect.start_row, 0, m_rows);
    rect.end_row = std::clamp(rect.end_row, rect.start_row, m_rows);
    rect.start_col = std::clamp(rect.start_col, 0, m_columns);
    rect.end_col = std::clamp(rect.end_col, rect.start_col, m_columns);
    return rect;
}

void TerminalScreenGrid::readLine(int row, TerminalLine &line) const
{
    readRow(shown(), row, line);
}

// Reads the main buffer even while the alternate screen is shown.
void TerminalScreenGrid::readMainLine(int row, TerminalLine &line) const
{
    readRow(m_main, row, line);
}

void TerminalScreenGrid::readRow(const Buffer &buffer, int row, TerminalLine &line) const
{
    // Every column is read, trailing blanks included; the wrap flags come from the row below.
    readCells(buffer[size_t(row)].cells, m_columns, line);
    readWrap(buffer, row, line);
}

void TerminalScreenGrid::readWrap(const Buffer &buffer, int row, TerminalLine &line) const
{
    // A row's wrap is stored as the continuation flag of the next row, so the last row never reads
    // as wrapped here.
    const Row *below = row + 1 < m_rows ? &buffer[size_t(row) + 1] : nullptr;
    line.wrapped = below && below->continuation;
    // The skipped cell may have been written since.
    line.lastCellSkipped = line.wrapped && below->afterSkippedCell && buffer[size_t(row)].cells.back().character == 0;
}

std::optional<TerminalScreenGrid::Rewrapped> TerminalScreenGrid::takeRewrapped()
{
    // The result is handed over once; a second call returns nothing until another rewrap happens.
    return std::exchange(m_rewrapped, std::nullopt);
}

std::optional<VTermPos> TerminalScreenGrid::takeRewrappedMainCursor()
{
    if (!m_mainCursorToRestore)
        return std::nullopt;
    m_mainCursorToRestore = false;
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    // If libvterm's cursor has moved since the alternate screen came up, that new place stands and
    // the rewrapped position is dropped.
    if (cursor.row != m_mainCursorAtSwitch.row || cursor.col != m_mainCursorAtSwitch.col)
        return std::nullopt;
    return m_mainCursor;
}

void TerminalScreenGrid::readCells(const Cells &cells, int count, TerminalLine &line) const
{
    // combiningIndex is 1-based into line.combining, and 0 means no marks.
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
            // The width looks at the real row rather than at count, so a wide character on the
            // last counted cell still reads as 2 wide.
            cell.width = column + 1 < cells.size() && cells[column + 1].character == continuation ? 2 : 1;
            // Marks on an empty cell are ignored.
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
            cell.attributes = attributesOf(source.pen.attributes, source.pen.isConcealed, m_reverseVideo);
            cell.foreground = fromVterm(source.pen.foreground);
            cell.background = fromVterm(source.pen.background);
        }
    }
}

// Counts the cells up to the last one that shows anything. A trailing cell is blank when it is
// empty or an unmarked space, with the default background, not shown reversed once screen reverse
// video is applied, and with neither underline nor strike.
int TerminalScreenGrid::usedCellCount(const Cells &cells) const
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

// Cells a buffer gains hold nothing, in the current pen. Rows cut to
// another width no longer go on from the row above.
TerminalScreenGrid::Buffer TerminalScreenGrid::resized(const Buffer &buffer, int rows, int columns) const
{
    Cell blank;
    blank.pen = m_pen;
    // Each row starts blank in the current pen, and the old cells fill its left part; a narrower
    // width drops the right part.
    Buffer result(size_t(rows), Row{Cells(size_t(columns), blank)});
    for (int row = 0; row < std::min(rows, int(buffer.size())); ++row) {
        const Row &old = buffer[size_t(row)];
        std::copy_n(old.cells.begin(), std::min(columns, int(old.cells.size())), result[size_t(row)].cells.begin());
        // A row keeps its flags only at the same width; e.g. an 80-column row copied into 100
        // columns loses its continuation.
        if (int(old.cells.size()) == columns) {
            result[size_t(row)].continuation = old.continuation;
            result[size_t(row)].afterSkippedCell = old.afterSkippedCell;
        }
    }
    return result;
}

int TerminalScreenGrid::putGlyph(VTermGlyphInfo *info, VTermPos position)
{
    // The glyph is recorded before the bounds check, so lastPrintedCharacter reflects it either
    // way. The copy stops at the first zero.
    m_lastGlyphWidth = info->width;
    for (size_t i = 0; i < m_lastGlyph.size(); ++i) {
        m_lastGlyph[i] = info->chars[i];
        if (info->chars[i] == 0)
            break;
    }
    Q_ASSERT(contains(position));
    if (!contains(position))
        return 0;
    Row &target = shown()[size_t(position.row)];
    // libvterm puts a wrapped glyph at the start of the next row without
    // reporting a cursor move in between.
    if (position.col == 0 && m_lastGlyphRow >= 0 && position.row == m_lastGlyphRow + 1) {
        target.continuation = true;
        // A wide glyph whose predecessor ended one column short of the edge could not fit in the
        // last column, which stays empty; e.g. with 80 columns, a previous end of 79 leaves column
        // 79 empty.
        target.afterSkippedCell = info->width == 2 && m_lastGlyphEnd == m_columns - 1;
    }
    m_lastGlyphRow = position.row;
    m_lastGlyphStart = position.col;
    m_lastGlyphEnd = position.col + info->width;
    Cells &cells = target.cells;
    Cell &cell = cells[size_t(position.col)];
    cell.character = uint32_t(info->chars[0]);
    cell.marks = 0;
    // Characters after the first are combining marks; they go into the shared table, and
    // cell.marks holds the 1-based entry.
    if (info->chars[0] != 0 && info->chars[1] != 0) {
        std::u32string marks;
        for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i] != 0; ++i)
            marks += char32_t(info->chars[i]);
        cell.marks = addMarks(std::move(marks));
    }
    // An empty glyph keeps the cell's existing pen. Protection and the line's double width and
    // height always come from the glyph info.
    Pen pen = info->chars[0] != 0 ? m_pen : cell.pen;
    pen.isProtected = info->protected_cell;
    pen.attributes.dwl = info->dwl;
    pen.attributes.dhl = info->dhl;
    cell.pen.assign(pen);
    // The cells covered by a wide glyph are marked as its continuation, stopping at the right
    // edge.
    for (int column = position.col + 1; column < position.col + info->width && column < m_columns; ++column)
        cells[size_t(column)].character = continuation;
    m_client.cellsChanged();
    return 1;
}

QByteArray TerminalScreenGrid::lastPrintedCharacter() const
{
    // Returns nothing before any glyph has been printed; otherwise the base character and its
    // marks as UTF-8.
    if (m_lastGlyphWidth <= 0)
        return {};
    const auto end = std::find(m_lastGlyph.begin(), m_lastGlyph.end(), 0u);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(m_lastGlyph.data()), end - m_lastGlyph.begin())
        .toUtf8();
}

int TerminalScreenGrid::scrollRect(VTermRect rect, int downward, int rightward)
{
    Q_ASSERT(contains(rect));
    // Clipping after the assertion keeps release builds inside the buffers.
    rect = clipped(rect);
    vterm_scroll_rect(rect, downward, rightward, TerminalScreenGridCallbacks::moveRect, TerminalScreenGridCallbacks::erase,
                      this);
    // Only vertical scrolls change which rows neighbour each other.
    if (downward != 0)
        endContinuations(rect, downward);
    m_client.cellsChanged();
    return 1;
}

// The rows at the edges of a vertical scroll have new neighbours. Rows
// scrolled up off the main screen's top are still the ones above its first
// row: the scrollback keeps whether they wrap.
void TerminalScreenGrid::endContinuations(VTermRect rect, int downward)
{
    Buffer &buffer = shown();
    // A full-width scroll from the top of the main screen sends its top rows into the scrollback.
    const bool intoScrollback = rect.start_row == 0 && rect.start_col == 0 && rect.end_col == m_columns
        && !m_alternateShown;
    // Positive downward moves the content up: the rect's top row now has a new row above it,
    // unless that row is the scrollback.
    if (downward > 0 && !intoScrollback && rect.start_row < m_rows)
        buffer[size_t(rect.start_row)].endContinuation();
    // Negative downward moves the content down: the row just below the rect has a new row above
    // it.
    if (downward < 0 && rect.end_row < m_rows)
        buffer[size_t(rect.end_row)].endContinuation();
}

int TerminalScreenGrid::moveRect(VTermRect destination, VTermRect source)
{
    Q_ASSERT(contains(destination) && contains(source));
    if (!contains(destination) || !contains(source))
        return 1;
    // On the main screen, a full-width move to the top left overwrites rows 0 to source.start_row
    // - 1, so they are handed to the client first. They are read before the move, because readWrap
    // looks at the row below; e.g. a scroll by one sends row 0.
    if (destination.start_row == 0 && destination.start_col == 0 && destination.end_col == m_columns
        && !m_alternateShown) {
        for (int row = 0; row < source.start_row; ++row) {
            const Cells &cells = m_main[size_t(row)].cells;
            // Trailing blanks are trimmed before a line enters the scrollback.
            readCells(cells, usedCellCount(cells), m_scrolledLine);
            readWrap(m_main, row, m_scrolledLine);
            m_client.lineScrolledOff(m_scrolledLine);
            // The blank rows that text took at a narrower width are gone.
            m_blankRowsLent = 0;
        }
    }
    // This must run before the rows move, while m_lastGlyphRow still names the old place.
    followRowsMoved(destination, source);
    // The rows are walked in the order that reads each source before it is overwritten: from the
    // top when moving up, from the bottom when moving down.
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
            std::memmove(&to.cells[size_t(destination.start_col)], &from.cells[size_t(source.start_col)],
                         size_t(source.end_col - source.start_col) * sizeof(Cell));
    }
    return 1;
}

// The last glyph's row moves with its row; a row that goes, or changes
// only in part, ends the chance of a wrap from it.
void TerminalScreenGrid::followRowsMoved(VTermRect destination, VTermRect source)
{
    const int row = m_lastGlyphRow;
    // A row outside both the source and the destination keeps its number.
    if (row < std::min(destination.start_row, source.start_row) || row >= std::max(destination.end_row, source.end_row))
        return;
    const bool wholeRows = source.start_col == 0 && source.end_col == m_columns;
    // e.g. source rows 1..24 moved to 0..23 take row 10 to row 9.
    if (wholeRows && row >= source.start_row && row < source.end_row)
        m_lastGlyphRow = row + destination.start_row - source.start_row;
    else
        m_lastGlyphRow = -1;
}

// After a glyph the cursor is reported just after it, or on it when it
// reached the edge (the cursor then waits to wrap).
void TerminalScreenGrid::followCursor(VTermPos position)
{
    // e.g. with 80 columns, a glyph at column 77 of width 2 ends at 79, so the cursor is expected
    // at 79; a glyph at 78 ends at 80, so the cursor stays at 78.
    const int afterGlyph = m_lastGlyphEnd < m_columns ? m_lastGlyphEnd : m_lastGlyphStart;
    if (position.row != m_lastGlyphRow || position.col != afterGlyph)
        m_lastGlyphRow = -1;
}

// libvterm 0.1.4 does not say whether its cursor waits to wrap: it does
// when text wraps, the last glyph reached the edge and the cursor has not
// moved since.
bool TerminalScreenGrid::isWrapPending(VTermPos cursor) const
{
    return m_autowrap && cursor.row == m_lastGlyphRow && m_lastGlyphEnd == m_columns && cursor.col == m_lastGlyphStart;
}

int TerminalScreenGrid::erase(VTermRect rect, bool selective)
{
    // While the alternate screen is shown with m_alternateHeld set, erases are dropped.
    if (m_alternateHeld && m_alternateShown)
        return 1;
    Buffer &buffer = shown();
    // The rows are bounded by libvterm's own row count as well as by ours: during a resize the two
    // differ, and vterm_state_get_lineinfo only knows libvterm's rows.
    const int endRow = std::min({rect.end_row, m_stateRows, m_rows});
    const size_t startColumn = size_t(std::max(rect.start_col, 0));
    const size_t endColumn = size_t(std::clamp(rect.end_col, 0, m_columns));
    // A whole row erased no longer goes on from the row above, nor does the
    // row below go on from it.
    const bool wholeRows = startColumn == 0 && endColumn == size_t(m_columns);
    // Erasing row 0 of the main screen ends a scrollback line that continued into it, and the
    // client is told so.
    if (wholeRows && rect.start_row <= 0 && endRow > 0 && !m_alternateShown && buffer[0].continuation)
        m_client.scrollbackLineEnded();
    for (int row = std::max(rect.start_row, 0); row < endRow; ++row) {
        const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
        // The blank pen takes the row's double width and double height from libvterm's line info.
        Pen blank = m_pen;
        blank.attributes.dwl = info->doublewidth;
        blank.attributes.dhl = info->doubleheight;
        if (wholeRows)
            buffer[size_t(row)].endContinuation();
        Cells &cells = buffer[size_t(row)].cells;
        for (size_t column = startColumn; column < endColumn; ++column) {
            Cell &cell = cells[column];
            // A selective erase leaves protected cells as they are.
            if (selective && cell.pen.isProtected)
                continue;
            cell.character = 0;
            cell.marks = 0;
            cell.pen.assign(blank);
        }
    }
    // The row just below the erased block no longer continues from it.
    if (wholeRows && endRow > std::max(rect.start_row, 0) && endRow < m_rows)
        buffer[size_t(endRow)].endContinuation();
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
        // The underline kind is stored as a number, so every non-zero kind reads as underlined in
        // attributesOf.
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
        // Returning 0 tells libvterm the attribute was not handled here.
        return 0;
    }
}

int TerminalScreenGrid::setProperty(VTermProp property, VTermValue *value)
{
    switch (property) {
    case VTERM_PROP_ALTSCREEN:
        setAlternateShown(value->boolean);
        m_client.cellsChanged();
        break;
    case VTERM_PROP_REVERSE:
        m_reverseVideo = value->boolean;
        m_client.cellsChanged();
        break;
    default:
        break;
    }
    // Every property reaches the client, including those handled above.
    m_client.propertyChanged(property, value);
    return 1;
}

void TerminalScreenGrid::setAlternateShown(bool shown)
{
    if (shown == m_alternateShown)
        return;
    m_alternateShown = shown;
    // Glyph tracking refers to the buffer that was shown, so it is reset on a switch.
    m_lastGlyphRow = -1;
    if (shown) {
        vterm_state_get_cursorpos(m_state, &m_mainCursorAtSwitch);
        // The main cursor is recorded on entry so that a rewrap while the alternate screen is up
        // can follow it.
        m_mainCursor = m_mainCursorAtSwitch;
        m_mainRewrappedBehind = false;
    } else {
        // On leaving, the cursor is restored only if the main screen was rewrapped behind the
        // alternate screen.
        m_mainCursorToRestore = m_mainRewrappedBehind;
    }
}

void TerminalScreenGrid::eraseAlternateScreen()
{
    Cell blank;
    // Blank cells use libvterm's default colours rather than the current pen, unlike resized().
    vterm_state_get_default_colors(m_state, &blank.pen.foreground, &blank.pen.background);
    m_alternate.assign(size_t(m_rows), Row{Cells(size_t(m_columns), blank)});
    m_client.cellsChanged();
}

bool TerminalScreenGrid::isBlankFrom(int row, int column) const
{
    const Cells &cells = shown()[size_t(row)].cells;
    // Only the character is checked, so a cell that holds nothing but a colour still counts as
    // blank.
    return std::all_of(cells.begin() + column, cells.end(), [](const Cell &cell) { return cell.character == 0; });
}

// A line taken back from the scrollback, as libvterm's screen writes it: a
// wide character cut off by a narrower screen becomes a space.
void TerminalScreenGrid::writeLine(Row &row, const TerminalLine &line)
{
    VTermColor defaultForeground;
    VTermColor defaultBackground;
    vterm_state_get_default_colors(m_state, &defaultForeground, &defaultBackground);
    // Each cell is rebuilt from scratch. Reverse is XORed with screen reverse video, undoing what
    // attributesOf applied, and any underline becomes single.
    const auto write = [&](Cell &cell, const TerminalCell &source, uint32_t character) {
        cell = Cell{};
        cell.character = character;
        VTermScreenCellAttrs &attributes = cell.pen.attributes;
        attributes.bold = source.has(TerminalCell::Bold);
        attributes.underline = source.has(TerminalCell::Underline) ? VTERM_UNDERLINE_SINGLE : VTERM_UNDERLINE_OFF;
        attributes.italic = source.has(TerminalCell::Italic);
        attributes.blink = source.has(TerminalCell::Blink);
        attributes.reverse = unsigned(source.has(TerminalCell::Reverse)) ^ unsigned(m_reverseVideo);
        attributes.strike = source.has(TerminalCell::Strike);
        cell.pen.isConcealed = source.has(TerminalCell::Conceal);
        cell.pen.foreground = toVterm(source.foreground, defaultForeground);
        cell.pen.background = toVterm(source.background, defaultBackground);
    };
    Cells &cells = row.cells;
    const int columns = int(cells.size());
    for (int column = 0; column < columns;) {
        const TerminalCell source = line.cellAt(column);
        // e.g. a wide character at column 79 of 80 does not fit: it is written as a space and the
        // walk advances by one.
        const bool fits = column + source.width <= columns;
        Cell &cell = cells[size_t(column)];
        if (source.isContinuation()) {
            write(cell, source, continuation);
        } else if (!fits) {
            write(cell, source, U' ');
        } else {
            write(cell, source, source.character);
            // Out-of-range indices are ignored. One slot of libvterm's cell is the base character,
            // so at most VTERM_MAX_CHARS_PER_CELL - 1 marks are kept.
            if (source.combiningIndex > 0 && source.combiningIndex <= line.combining.size()) {
                const std::u32string &marks = line.combining[source.combiningIndex - 1];
                cell.marks = addMarks(marks.substr(0, VTERM_MAX_CHARS_PER_CELL - 1));
            }
        }
        // Like libvterm's screen, the second half keeps its look: it is
        // not drawn.
        if (fits && source.width == 2)
            cells[size_t(column) + 1].character = continuation;
        column += source.isContinuation() || !fits ? 1 : source.width;
    }
}

uint32_t TerminalScreenGrid::addMarks(std::u32string marks)
{
    // An empty string becomes 0, meaning no marks, and takes no entry.
    if (marks.empty())
        return 0;
    // Entries are only ever appended, so the table is collected once it reaches the threshold.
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
        for (Row &row : *buffer) {
            for (Cell &cell : row.cells) {
                if (cell.marks == 0)
                    continue;
                // A table entry shared by several cells is kept once and renumbered for all of
                // them.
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
    // The next collection comes at twice the number of survivors, but never below 1024; e.g. 700
    // survivors set the threshold to 1400.
    m_marksToCollectAt = std::max<size_t>(1024, 2 * m_marks.size());
}

// As libvterm's screen when only the height changes: fewer rows push the
// rows above the cursor (or the last written row) into the scrollback; more
// rows pull lines back from it. A change of width, or any change while the
// alternate screen hides the main one, cuts the main screen's text again.
int TerminalScreenGrid::resize(int rows, int columns, VTermPos *delta)
{
    const int oldRows = m_rows;
    const int oldColumns = m_columns;
    m_stateRows = rows;
    // While the alternate screen is shown, even a pure change of height rewraps the main screen.
    const bool rewraps = columns != oldColumns || m_alternateShown;
    if (rewraps) {
        rewrapMain(rows, columns);
    } else if (rows < oldRows) {
        // The walk goes up from the bottom past blank rows, but stops at the cursor's row; e.g.
        // shrinking from 24 to 20 rows with text and the cursor on row 21 gives firstBlankRow 22,
        // a scroll of 2, and the cursor moved up by 2.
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
    // After a resize, no later glyph may be taken for a wrap.
    m_lastGlyphRow = -1;

    // rewrapMain has already rebuilt m_main at the new size. A plain change of height ends any
    // blank rows lent earlier.
    if (!rewraps) {
        m_main = resized(m_main, rows, columns);
        m_blankRowsLent = 0;
    }
    // The alternate screen is only cropped or padded, never rewrapped.
    m_alternate = resized(m_alternate, rows, columns);
    m_rows = rows;
    m_columns = columns;

    // This runs after m_rows is updated, because growFromScrollback scrolls the whole new grid.
    if (rows > oldRows && !rewraps)
        growFromScrollback(rows - oldRows, delta);
    m_client.cellsChanged();
    return 1;
}

void TerminalScreenGrid::growFromScrollback(int missingRows, VTermPos *delta)
{
    TerminalLine line;
    for (; missingRows > 0; --missingRows) {
        // Stops once the client has no more scrollback lines to give back.
        if (!m_client.lineScrolledBack(line))
            break;
        // The screen moves down by one to free row 0, and the cursor's delta follows the text
        // down.
        scrollRect({.start_row = 0, .end_row = m_rows, .start_col = 0, .end_col = m_columns}, -1, 0);
        writeLine(m_main[0], line);
        // The newest scrollback line's own mark says whether this row goes
        // on from it.
        m_main[0].continuation = true;
        // Row 1, the old top row, is updated through goOnFrom with the line now placed above it.
        m_main[1].goOnFrom(line);
        ++delta->row;
    }
}

// The scrollback and the main screen are cut again at the new width as one
// text, and the rows that come out are laid on a screen of `rows` rows. The
// cursor, which libvterm bounds to the new grid, is put back on its
// character by the terminal (takeRewrapped()).
void TerminalScreenGrid::rewrapMain(int rows, int columns)
{
    VTermPos cursor = m_mainCursor;
    int cursorColumn = cursor.col;
    if (!m_alternateShown) {
        vterm_state_get_cursorpos(m_state, &cursor);
        // A cursor that waits to wrap is fed in at m_lastGlyphEnd, which equals the old width;
        // e.g. 80 columns, a glyph at 79, and the cursor reported on 79 is fed in as 80.
        cursorColumn = isWrapPending(cursor) ? m_lastGlyphEnd : cursor.col;
    }
    cursor.row = std::clamp(cursor.row, 0, m_rows - 1);

    TerminalRewrap rewrap(m_columns, columns, rows);
    // The scrollback goes into the rewrap first, so its rows are numbered before the screen's.
    // firstRowToTake() then names the row at which takeRows() below begins, which includes any
    // rows an open scrollback line kept back.
    m_client.rewrapScrollback(rewrap);
    const int firstRow = rewrap.firstRowToTake();
    TerminalLine line;
    for (int row = 0; row < m_rows; ++row) {
        readRow(m_main, row, line);
        rewrap.addRow(line, row == cursor.row ? std::optional<int>(cursorColumn) : std::nullopt);
    }
    rewrap.finish();
    std::vector<TerminalLine> lines = rewrap.takeRows();
    // Without a cut cursor position, the cursor goes to the first taken row at column 0.
    const TerminalRewrap::Position moved = rewrap.cursor().value_or(TerminalRewrap::Position{firstRow, 0});
    // placeRewrappedRows leaves exactly `rows` lines, so every row index below is valid.
    const int cursorRow = placeRewrappedRows(lines, moved.row - firstRow, rows);

    Cell blank;
    vterm_state_get_default_colors(m_state, &blank.pen.foreground, &blank.pen.background);
    m_main.assign(size_t(rows), Row{Cells(size_t(columns), blank)});
    for (int row = 0; row < rows; ++row) {
        writeLine(m_main[size_t(row)], lines[size_t(row)]);
        if (row == 0)
            m_main[0].continuation = true;
        else
            m_main[size_t(row)].goOnFrom(lines[size_t(row) - 1]);
    }
    const VTermPos placed{cursorRow, std::min(moved.column, columns - 1)};
    // While hidden, the main screen's cursor is kept here for takeRewrappedMainCursor().
    if (m_alternateShown) {
        m_mainCursor = placed;
        m_mainRewrappedBehind = true;
    }
    // The rewrap is kept so that the terminal can map old positions through it.
    m_rewrapped = Rewrapped{std::move(rewrap), placed};
}

// Text that needs more rows takes the blank rows under the cursor first, so
// it stays in view; then rows go into the scrollback from the top. A screen
// left with room gives those blank rows back first, then takes rows back
// from the scrollback, so that narrowing and widening again gives back the
// same screen. When the rows under the cursor alone are more than the
// screen, the text is kept and the cursor goes to the top row. Answers the
// cursor's row.
int TerminalScreenGrid::placeRewrappedRows(std::vector<TerminalLine> &lines, int cursorRow, int rows)
{
    size_t kept = lines.size();
    while (kept > size_t(rows) && int(kept) - 1 > cursorRow && lines[kept - 1].cells.empty()) {
        --kept;
        ++m_blankRowsLent;
    }
    lines.resize(kept);
    if (kept > size_t(rows)) {
        const size_t leaving = kept - size_t(rows);
        // The surplus leaves from the top into the scrollback, and the cursor moves up with it,
        // never above row 0.
        for (size_t row = 0; row < leaving; ++row)
            m_client.lineScrolledOff(lines[row]);
        lines.erase(lines.begin(), lines.begin() + qsizetype(leaving));
        cursorRow = std::max(cursorRow - int(leaving), 0);
    }
    // Lent blank rows come back before any scrollback line; e.g. 10 rows, 8 lines and 2 lent give
    // 2 back and pull no lines.
    const int returned = std::min(rows - int(lines.size()), m_blankRowsLent);
    m_blankRowsLent -= std::max(returned, 0);
    TerminalLine line;
    while (int(lines.size()) + std::max(returned, 0) < rows && m_client.lineScrolledBack(line)) {
        lines.insert(lines.begin(), line);
        ++cursorRow;
    }
    // Any shortfall is filled with empty lines, which includes the returned blank rows.
    lines.resize(size_t(rows));
    return cursorRow;
}

int TerminalScreenGrid::setLineInfo(int row, const VTermLineInfo *info, const VTermLineInfo *old)
{
    Q_ASSERT(row >= 0 && row < m_rows);
    // Nothing happens unless double width or double height actually changed.
    if (row < 0 || row >= m_rows || (info->doublewidth == old->doublewidth && info->doubleheight == old->doubleheight))
        return 1;
    for (int column = 0; column < m_columns; ++column) {
        Cell *cell = cellAt(row, column);
        cell->pen.attributes.dwl = info->doublewidth;
        cell->pen.attributes.dhl = info->doubleheight;
    }
    // A double-width line shows only half of its columns, so the right half is erased; e.g. 80
    // columns erase columns 40 to 79.
    if (info->doublewidth)
        erase({.start_row = row, .end_row = row + 1, .start_col = m_columns / 2, .end_col = m_columns}, false);
    m_client.cellsChanged();
    return 1;
}
