#include "terminal/TerminalEmulator.h"

#include "common/StringExtensions.h"
#include "common/VisibleText.h"
#include "terminal/TerminalControlSequenceHandler.h"
#include "terminal/TerminalRewrap.h"
#include "terminal/TerminalScreenGrid.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include <vterm.h>

using namespace Qt::StringLiterals;

#include <algorithm>

namespace {

// Titles and folder reports longer than this are cut; they only label tabs.
constexpr qsizetype maximumLabelLength = 1024;

// Text from the server for a label: invalid UTF-8 replaced, control
// characters dropped, length capped.
QString labelText(QByteArrayView bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    text.truncate(maximumLabelLength);
    return text;
}

// The UTF-16 text of a line's cells (no trimming) and, for each UTF-16 offset,
// the cell it came from.
struct CellText
{
    QString text;
    std::vector<int> cellAtOffset;
};

CellText cellText(const TerminalLine &line, int columns)
{
    CellText result;
    for (int column = 0; column < columns; ++column) {
        const QString piece = line.cellText(column);
        result.text += piece;
        result.cellAtOffset.insert(result.cellAtOffset.end(), size_t(piece.size()), column);
    }
    return result;
}

// A mail link keeps only its subject and body: other fields could attach
// local files or add recipients the person does not see.
QUrl withMailFieldsOnly(QUrl url)
{
    const QUrlQuery query(url);
    QUrlQuery kept;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (key.compare(u"subject", Qt::CaseInsensitive) == 0 || key.compare(u"body", Qt::CaseInsensitive) == 0)
            kept.addQueryItem(key, value);
    }
    url.setQuery(kept.isEmpty() ? QString() : kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QUrl openableUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto" && !url.path().isEmpty())
        return withMailFieldsOnly(url);
    // "https://intranet.example@evil.example" goes to evil.example: an
    // address with user information is not offered at all.
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty() && url.userInfo().isEmpty())
        return url;
    return {};
}

VTermModifier vtermModifiers(Qt::KeyboardModifiers modifiers)
{
    int result = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        result |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        result |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        result |= VTERM_MOD_CTRL;
    return VTermModifier(result);
}

std::optional<VTermKey> vtermKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VTERM_KEY_TAB;
    case Qt::Key_Backspace:
        return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return std::nullopt;
}

// The byte Control makes of a character, as xterm sends it: letters and
// @[\]^_ to C0, the digits 2 to 8 to their traditional codes, ? to DEL.
std::optional<char> controlByte(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))
        return char(c & 0x1F);
    switch (c) {
    case U' ':
    case U'@':
    case U'2':
        return char(0x00);
    case U'[':
    case U'3':
        return char(0x1B);
    case U'\\':
    case U'4':
        return char(0x1C);
    case U']':
    case U'5':
        return char(0x1D);
    case U'^':
    case U'6':
        return char(0x1E);
    case U'_':
    case U'/':
    case U'7':
        return char(0x1F);
    case U'?':
    case U'8':
        return char(0x7F);
    default:
        return std::nullopt;
    }
}

} // namespace

// Gathers the bytes libvterm wants to send and the fact that something
// changed during one public call, and reports each once when the outermost
// call ends, so a reply is never split into pieces.
class TerminalEmulator::ChangeBatch
{
public:
    explicit ChangeBatch(TerminalEmulator &emulator)
        : m_emulator(emulator)
        , m_top(emulator.viewportTop())
        , m_maximumTop(emulator.maximumViewportTop())
    {
        ++m_emulator.m_batchDepth;
    }
    ~ChangeBatch()
    {
        if (--m_emulator.m_batchDepth > 0)
            return;
        if (m_emulator.m_changed) {
            m_emulator.m_changed = false;
            Q_EMIT m_emulator.contentChanged();
        }
        if (m_top != m_emulator.viewportTop() || m_maximumTop != m_emulator.maximumViewportTop())
            Q_EMIT m_emulator.viewportChanged();
        if (!m_emulator.m_pendingOutput.isEmpty())
            Q_EMIT m_emulator.bytesToSend(std::exchange(m_emulator.m_pendingOutput, {}));
    }
    ChangeBatch(const ChangeBatch &) = delete;
    ChangeBatch &operator=(const ChangeBatch &) = delete;

private:
    TerminalEmulator &m_emulator;
    int m_top;
    int m_maximumTop;
};

class TerminalEmulator::ScanSink : public TerminalStreamScanner::Sink
{
public:
    explicit ScanSink(TerminalEmulator &emulator)
        : m_emulator(emulator)
    {
    }
    void passThrough(QByteArrayView bytes) override { m_emulator.m_sequences->passThrough(bytes); }
    void operatingSystemCommand(QByteArrayView command) override { m_emulator.handleCommand(command); }
    void deviceControlString(QByteArrayView string) override { m_emulator.m_sequences->deviceControlString(string); }
    void repeatPrecedingCharacter(int count) override { m_emulator.m_sequences->repeatPrecedingCharacter(count); }
    bool takeControlSequence(QByteArrayView sequence) override
    {
        return m_emulator.m_sequences->takeControlSequence(sequence);
    }
    bool takeEscapeSequence(QByteArrayView sequence) override
    {
        return m_emulator.m_sequences->takeEscapeSequence(sequence);
    }

private:
    TerminalEmulator &m_emulator;
};

// How the sequences libvterm lacks act on the terminal.
class TerminalEmulator::SequenceClient : public TerminalControlSequenceHandler::Client
{
public:
    explicit SequenceClient(TerminalEmulator &emulator)
        : m_emulator(emulator)
    {
    }
    void write(QByteArrayView bytes) override { m_emulator.writeToVterm(bytes); }
    QByteArray ask(QByteArrayView request) override { return m_emulator.askVterm(request); }
    void reply(QByteArrayView bytes) override { m_emulator.m_pendingOutput.append(bytes); }
    void eraseScrollback() override { m_emulator.eraseScrollback(); }

private:
    TerminalEmulator &m_emulator;
};

// What the screen grid hands on: lines for the scrollback, changes, the
// cursor, properties and the bell.
class TerminalEmulator::GridClient : public TerminalScreenGrid::Client
{
public:
    explicit GridClient(TerminalEmulator &emulator)
        : m_emulator(emulator)
    {
    }

    // The grid hands over and takes back only main-screen lines: lines
    // leaving the alternate screen are not history.
    void lineScrolledOff(const TerminalLine &line) override { m_emulator.pushScrollbackLine(line); }

    bool lineScrolledBack(TerminalLine &line) override
    {
        std::optional<TerminalLine> newest = m_emulator.m_scrollback.popNewest();
        if (!newest)
            return false;
        line = std::move(*newest);
        m_emulator.markTextChanged();
        return true;
    }

    void scrollbackLineEnded() override { m_emulator.m_scrollback.endNewestLine(); }

    void rewrapScrollback(TerminalRewrap &rewrap) override
    {
        m_emulator.m_scrollback.rewrap(rewrap);
        m_emulator.markTextChanged();
    }

    void cellsChanged() override { m_emulator.markTextChanged(); }

    void cursorMoved(bool visible) override
    {
        m_emulator.m_cursorVisible = visible;
        m_emulator.markChanged();
    }

    void propertyChanged(VTermProp property, VTermValue *value) override
    {
        switch (property) {
        case VTERM_PROP_CURSORVISIBLE:
            m_emulator.m_cursorVisible = value->boolean;
            break;
        case VTERM_PROP_CURSORSHAPE:
            m_emulator.m_cursorShape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorShape::Underline
                : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT                       ? CursorShape::Bar
                                                                                         : CursorShape::Block;
            break;
        case VTERM_PROP_REVERSE:
            m_emulator.m_reverseVideo = value->boolean;
            break;
        case VTERM_PROP_ALTSCREEN:
            m_emulator.setAlternateScreen(value->boolean);
            break;
        default:
            // Titles never reach libvterm: the stream scanner takes every OSC.
            return;
        }
        m_emulator.markChanged();
    }

    void bell() override { Q_EMIT m_emulator.bell(); }

    static void output(const char *bytes, size_t length, void *user)
    {
        static_cast<TerminalEmulator *>(user)->m_pendingOutput.append(bytes, qsizetype(length));
    }

private:
    TerminalEmulator &m_emulator;
};

TerminalEmulator::TerminalEmulator(int columns, int rows, QObject *parent)
    : QObject(parent)
    , m_columns(std::max(columns, minimumColumns))
    , m_rows(std::max(rows, 1))
{
    m_vterm = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vterm, 1);
    m_state = vterm_obtain_state(m_vterm);
    m_gridClient = std::make_unique<GridClient>(*this);
    m_grid = std::make_unique<TerminalScreenGrid>(m_state, m_rows, m_columns, *m_gridClient);
    m_sequenceClient = std::make_unique<SequenceClient>(*this);
    m_sequences = std::make_unique<TerminalControlSequenceHandler>(m_state, *m_grid, *m_sequenceClient);
    vterm_state_set_callbacks(m_state, &TerminalScreenGrid::callbacks(), m_grid.get());
    vterm_output_set_callback(m_vterm, GridClient::output, this);
    vterm_state_reset(m_state, 1);
}

TerminalEmulator::~TerminalEmulator()
{
    vterm_free(m_vterm);
}

void TerminalEmulator::feed(QByteArrayView bytes)
{
    ChangeBatch batch(*this);
    ScanSink sink(*this);
    m_scanner.scan(bytes, sink);
}

void TerminalEmulator::startNewSession(const QString &notice)
{
    ChangeBatch batch(*this);
    m_scanner = {};
    m_openLink.reset();
    if (m_alternateActive)
        writeToVterm("\x1b[?1047l");
    int rowsWritten = m_rows;
    while (rowsWritten > 0 && screenLine(rowsWritten - 1).text().isEmpty())
        --rowsWritten;
    // One row at a time: a scroll of the whole screen at once would erase it
    // instead of moving its rows into the scrollback.
    resetMarginsAndMoveCursor({0, 0});
    writeToVterm(QByteArray("\x1b[S").repeated(rowsWritten));
    m_sequences->fullReset();
    if (!notice.isEmpty())
        writeToVterm("\x1b[7m" + VisibleText::visible(notice).toUtf8() + "\x1b[m\r\n");
}

void TerminalEmulator::writeToVtermAsIs(QByteArrayView bytes)
{
    vterm_input_write(m_vterm, bytes.data(), size_t(bytes.size()));
}

void TerminalEmulator::writeToVterm(QByteArrayView bytes)
{
    writeToVtermAsIs(bytes);
    if (const std::optional<VTermPos> cursor = m_grid->takeRewrappedMainCursor())
        resetMarginsAndMoveCursor({cursor->col, cursor->row});
    // The scanner hands every escape sequence over in a write of its own, so
    // a sequence that left the cursor off the grid is caught here, before
    // any text is written there.
    keepCursorOnScreen();
}

// libvterm 0.1.4 can leave its cursor outside the grid: a resize to fewer
// rows scrolls the screen up by the written rows below the new bottom even
// when that is more than the rows above the cursor (a screen filled by
// ESC # 8 with the cursor at the top), restoring a cursor saved on a larger
// screen (ESC 8, leaving the alternate screen) does not bound it, and a
// character of negative width moves it left past the edge (C1 controls in
// UTF-8, the only ones, are kept from it by the stream scanner). The next
// character is then written outside the grid. Relative moves bring the
// cursor back: libvterm bounds the cursor after each, whatever the modes.
void TerminalEmulator::keepCursorOnScreen()
{
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    // A vertical move bounds the column too.
    if (cursor.row < 0)
        writeToVtermAsIs("\x1b[" + QByteArray::number(-cursor.row) + 'B');
    else if (cursor.row >= m_rows)
        writeToVtermAsIs("\x1b[" + QByteArray::number(cursor.row - m_rows + 1) + 'A');
    else if (cursor.col >= m_columns)
        writeToVtermAsIs("\x1b[" + QByteArray::number(cursor.col - m_columns + 1) + 'D');
    else if (cursor.col < 0)
        writeToVtermAsIs("\x1b[" + QByteArray::number(-cursor.col) + 'C');
}

// libvterm 0.1.4 keeps the top and left margins of a scrolling region when
// the screen shrinks below them, and scrolls such a region with a negative
// height. Like xterm, a resize resets the margins; that also homes the
// cursor, so it is moved on to `cursor` (column x, row y) afterwards.
void TerminalEmulator::resetMarginsAndMoveCursor(QPoint cursor)
{
    QByteArray reset = "\x1b[r\x1b[s";
    const int row = std::clamp(cursor.y(), 0, m_rows - 1);
    const int column = std::clamp(cursor.x(), 0, m_columns - 1);
    if (row > 0)
        reset += "\x1b[" + QByteArray::number(row) + 'B';
    if (column > 0)
        reset += "\x1b[" + QByteArray::number(column) + 'C';
    writeToVtermAsIs(reset);
}

void TerminalEmulator::resize(int columns, int rows)
{
    columns = std::max(columns, minimumColumns);
    rows = std::max(rows, 1);
    if (columns == m_columns && rows == m_rows)
        return;
    ChangeBatch batch(*this);
    const qint64 firstLineBefore = m_scrollback.evictedCount();
    m_grid->setAutowrap(m_sequences->isDecModeSet(7));
    m_columns = columns;
    m_rows = rows;
    vterm_set_size(m_vterm, rows, columns);
    const std::optional<TerminalScreenGrid::Rewrapped> rewrapped = m_grid->takeRewrapped();
    // The cursor stays on its character where the text was cut again;
    // libvterm only bounded it to the new grid.
    const bool keepsCursor = rewrapped && !m_alternateActive;
    resetMarginsAndMoveCursor(keepsCursor ? QPoint(rewrapped->cursor.col, rewrapped->cursor.row) : cursorPosition());
    if (rewrapped)
        followRewrap(rewrapped->rewrap, firstLineBefore);
    markTextChanged();
    Q_EMIT sizeChanged(columns, rows);
}

// libvterm 0.1.4 tells some of its state (whether text wraps at the right
// edge, origin mode, the margins) only to the requests a program could send,
// DECRQM and DECRQSS; their answers are kept from the server.
QByteArray TerminalEmulator::askVterm(QByteArrayView request)
{
    const qsizetype before = m_pendingOutput.size();
    writeToVtermAsIs(request);
    const QByteArray answer = m_pendingOutput.sliced(before);
    m_pendingOutput.truncate(before);
    return answer;
}

// MARK: Input

void TerminalEmulator::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    ChangeBatch batch(*this);
    m_pendingOutput.append(bytes);
    followLiveEnd();
}

void TerminalEmulator::sendText(const QString &text)
{
    if (text.isEmpty())
        return;
    QString rest = text;
    QByteArray bytes;
    if (m_controlModifier) {
        const char32_t first = text.toUcs4().constFirst();
        const qsizetype firstLength = QChar::requiresSurrogates(first) ? 2 : 1;
        if (const std::optional<char> control = controlByte(first)) {
            bytes.append(*control);
            rest = text.sliced(firstLength);
        }
        setControlModifier(false);
    }
    bytes.append(rest.toUtf8());
    send(bytes);
}

QString TerminalEmulator::textOnly(const QString &text)
{
    QString normalised = text;
    normalised.replace(u"\r\n"_s, u"\r"_s).replace(u'\n', u'\r');
    // A control in it would act as typed, with or without a bracketed
    // paste. Ctrl-C makes the tty interrupt the line editor, which then runs
    // the rest as typed commands, and ESC could end a bracket early.
    normalised.removeIf(isKeyControl);
    return normalised;
}

void TerminalEmulator::paste(const QString &text)
{
    if (text.isEmpty())
        return;
    ChangeBatch batch(*this);
    vterm_keyboard_start_paste(m_vterm);
    m_pendingOutput.append(textOnly(text).toUtf8());
    vterm_keyboard_end_paste(m_vterm);
    followLiveEnd();
}

bool TerminalEmulator::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (const std::optional<VTermKey> special = vtermKey(key)) {
        ChangeBatch batch(*this);
        const VTermModifier mods = vtermModifiers(key == Qt::Key_Backtab ? modifiers | Qt::ShiftModifier : modifiers);
        vterm_keyboard_key(m_vterm, *special, mods);
        followLiveEnd();
        return true;
    }
    const QByteArray altPrefix = (modifiers & Qt::AltModifier) ? QByteArray("\x1b") : QByteArray();
    if (modifiers & Qt::ControlModifier) {
        // The key code, not the platform's text, decides: offscreen and some
        // layouts give no text for Control combinations.
        const char32_t character = (key >= 0x20 && key < 0x7F) ? char32_t(key) : 0;
        if (const std::optional<char> control = controlByte(character)) {
            send(altPrefix + QByteArray(1, *control));
            return true;
        }
    }
    if (text.isEmpty())
        return false;
    if (!altPrefix.isEmpty()) {
        send(altPrefix + text.toUtf8());
        return true;
    }
    sendText(text);
    return true;
}

void TerminalEmulator::setFocused(bool focused)
{
    ChangeBatch batch(*this);
    if (focused)
        vterm_state_focus_in(m_state);
    else
        vterm_state_focus_out(m_state);
}

void TerminalEmulator::setControlModifier(bool armed)
{
    if (m_controlModifier == armed)
        return;
    m_controlModifier = armed;
    Q_EMIT controlModifierChanged(armed);
}

// MARK: Grid

int TerminalEmulator::lineCount() const
{
    return (m_alternateActive ? 0 : m_scrollback.size()) + m_rows;
}

TerminalLine TerminalEmulator::line(int row) const
{
    const int scrollback = m_alternateActive ? 0 : m_scrollback.size();
    if (row < 0 || row >= scrollback + m_rows)
        return {};
    if (row < scrollback)
        return m_scrollback.line(row);
    return screenLine(row - scrollback);
}

TerminalLine TerminalEmulator::screenLine(int screenRow) const
{
    if (screenRow < 0 || screenRow >= m_rows)
        return {};
    TerminalLine line;
    m_grid->readLine(screenRow, line);
    return line;
}

QPoint TerminalEmulator::cursorPosition() const
{
    // Asked of libvterm each time: a full reset moves its cursor without
    // telling.
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    return {cursor.col, cursor.row};
}

// MARK: Operating system commands

void TerminalEmulator::handleCommand(QByteArrayView command)
{
    const qsizetype separator = command.indexOf(';');
    const QByteArrayView code = separator < 0 ? command : command.first(separator);
    const QByteArrayView parameters = separator < 0 ? QByteArrayView() : command.sliced(separator + 1);
    if (code == "0" || code == "2") {
        const QString title = labelText(parameters);
        if (title != m_title) {
            m_title = title;
            Q_EMIT titleChanged(m_title);
        }
    } else if (code == "7") {
        const QString directory = labelText(parameters);
        if (directory != m_currentDirectory) {
            m_currentDirectory = directory;
            Q_EMIT currentDirectoryChanged(m_currentDirectory);
        }
    } else if (code == "8") {
        handleHyperlink(parameters);
    } else if (code == "52") {
        handleClipboard(parameters);
    } else if (parameters == "?") {
        if (code == "10")
            replyColor(10, m_reportedForeground);
        else if (code == "11")
            replyColor(11, m_reportedBackground);
        else if (code == "12")
            replyColor(12, m_reportedCursor);
    }
}

// Like "clear" asks, the lines above the screen go; whatever pointed into
// them (the selection, a search highlight, a scrolled-back view) goes too.
void TerminalEmulator::eraseScrollback()
{
    if (m_scrollback.size() == 0)
        return;
    m_scrollback.clear();
    markTextChanged();
    if (m_alternateActive)
        return;
    m_viewportLine.reset();
    const auto wasErased = [this](const std::optional<TextRange> &range) {
        return range && !rowOfLine(range->start.line);
    };
    if (wasErased(m_searchHighlight)) {
        m_searchHighlight.reset();
        m_searchIndex.reset();
    }
    if (wasErased(m_selection)) {
        m_selection.reset();
        Q_EMIT selectionChanged();
    }
}

void TerminalEmulator::handleHyperlink(QByteArrayView parameters)
{
    // "params;URI": a non-empty URI opens a link, an empty one closes it, and
    // an overlong one closes it and opens none.
    const qsizetype separator = parameters.indexOf(';');
    if (separator < 0)
        return;
    const QByteArrayView address = parameters.sliced(separator + 1);
    const QString uri = address.size() > maximumLinkAddressLength ? QString() : QString::fromUtf8(address);
    const QPoint screenCursor = cursorPosition();
    const TerminalTextPosition cursor = positionOf(lineCount() - m_rows + screenCursor.y(), screenCursor.x());
    if (m_openLink && m_openLink->first < cursor) {
        const TextRange range{m_openLink->first, cursor};
        m_links.push_back({range, m_openLink->second, qHash(rangeText(range.start, range.end))});
        if (m_links.size() > maximumLinkSpans)
            m_links.pop_front();
    }
    m_openLink.reset();
    if (!uri.isEmpty() && !m_alternateActive)
        m_openLink = std::make_pair(cursor, uri);
}

void TerminalEmulator::handleClipboard(QByteArrayView parameters)
{
    // "targets;Base64". A "?" asks to read the clipboard, which is never
    // answered: the server does not get to see what the person copied.
    const qsizetype separator = parameters.indexOf(';');
    if (separator < 0)
        return;
    const QByteArrayView data = parameters.sliced(separator + 1);
    if (data == "?" || data.size() > (maximumClipboardBytes + 2) / 3 * 4)
        return;
    const auto decoded = QByteArray::fromBase64Encoding(data.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return;
    Q_EMIT clipboardCopyRequested(text);
}

void TerminalEmulator::replyColor(int code, QRgb color)
{
    const auto channel = [](int value) { return QString::number(value * 257, 16).rightJustified(4, u'0'); };
    const QString reply = u"\x1b]%1;rgb:%2/%3/%4\x1b\\"_s.arg(code).arg(channel(qRed(color)), channel(qGreen(color)),
                                                                      channel(qBlue(color)));
    m_pendingOutput.append(reply.toLatin1());
}

void TerminalEmulator::setReportedColors(QRgb foreground, QRgb background, QRgb cursor)
{
    m_reportedForeground = foreground;
    m_reportedBackground = background;
    m_reportedCursor = cursor;
}

// MARK: Scrollback and screens

void TerminalEmulator::pushScrollbackLine(const TerminalLine &line)
{
    m_scrollback.push(line);
    markTextChanged();
}

void TerminalEmulator::setScrollbackLimit(int lines)
{
    lines = std::max(lines, 0);
    if (lines == m_scrollback.limit())
        return;
    ChangeBatch batch(*this);
    m_scrollback.setLimit(lines);
    markTextChanged();
    Q_EMIT scrollbackLimitChanged(lines);
}

// Where a position in the main screen's text went when the text was cut
// again; none for text that went out of the scrollback, or off the bottom
// with blank rows.
std::optional<TerminalTextPosition> TerminalEmulator::rewrapped(const TerminalRewrap &rewrap, qint64 firstLineBefore,
                                                                TerminalTextPosition position) const
{
    const std::optional<TerminalRewrap::Position> now = rewrap.map(int(position.line - firstLineBefore), position.column);
    if (!now || firstLineBefore + now->row < m_scrollback.evictedCount())
        return std::nullopt;
    return TerminalTextPosition{firstLineBefore + now->row, now->column};
}

// A range's end is the cell after its last one.
std::optional<TerminalEmulator::TextRange> TerminalEmulator::rewrapped(const TerminalRewrap &rewrap,
                                                                       qint64 firstLineBefore,
                                                                       const TextRange &range) const
{
    const std::optional<TerminalTextPosition> start = rewrapped(rewrap, firstLineBefore, range.start);
    const TerminalTextPosition lastCell{range.end.line, std::max(range.end.column - 1, 0)};
    const std::optional<TerminalTextPosition> last = rewrapped(rewrap, firstLineBefore, lastCell);
    if (!start || !last)
        return std::nullopt;
    return TextRange{*start, {last->line, last->column + (range.end.column > 0 ? 1 : 0)}};
}

// Links, the selection, the search highlight and the viewport follow their
// text. Positions in the alternate screen stay: it is not rewrapped.
void TerminalEmulator::followRewrap(const TerminalRewrap &rewrap, qint64 firstLineBefore)
{
    std::deque<LinkSpan> links;
    for (LinkSpan &span : m_links) {
        if (const std::optional<TextRange> range = rewrapped(rewrap, firstLineBefore, span.range)) {
            span.range = *range;
            links.push_back(std::move(span));
        }
    }
    m_links = std::move(links);
    if (m_alternateActive)
        return;
    if (m_openLink) {
        if (const std::optional<TerminalTextPosition> start = rewrapped(rewrap, firstLineBefore, m_openLink->first))
            m_openLink->first = *start;
        else
            m_openLink.reset();
    }
    if (m_viewportLine) {
        const std::optional<TerminalTextPosition> top = rewrapped(rewrap, firstLineBefore, TerminalTextPosition{*m_viewportLine, 0});
        m_viewportLine = top ? std::optional<qint64>(top->line) : std::nullopt;
    }
    if (m_searchHighlight)
        m_searchHighlight = rewrapped(rewrap, firstLineBefore, *m_searchHighlight);
    if (m_selection) {
        m_selection = rewrapped(rewrap, firstLineBefore, *m_selection);
        Q_EMIT selectionChanged();
    }
}

void TerminalEmulator::setAlternateScreen(bool active)
{
    if (active == m_alternateActive)
        return;
    m_alternateActive = active;
    markTextChanged();
    // Positions in one buffer mean nothing in the other.
    m_viewportLine.reset();
    m_openLink.reset();
    m_searchHighlight.reset();
    m_searchIndex.reset();
    if (m_selection) {
        m_selection.reset();
        Q_EMIT selectionChanged();
    }
    Q_EMIT alternateScreenActiveChanged(active);
}

void TerminalEmulator::forEachRow(Buffer buffer, const std::function<void(const TerminalLine &)> &visit) const
{
    if (buffer == Buffer::Active)
        buffer = m_alternateActive ? Buffer::Alternate : Buffer::Normal;
    if (buffer == Buffer::Alternate && !m_alternateActive)
        return;
    if (buffer == Buffer::Normal) {
        for (int i = 0; i < m_scrollback.size(); ++i)
            visit(m_scrollback.line(i));
    }
    if (buffer == Buffer::Normal && m_alternateActive) {
        TerminalLine line;
        for (int row = 0; row < m_rows; ++row) {
            m_grid->readMainLine(row, line);
            visit(line);
        }
    } else {
        for (int row = 0; row < m_rows; ++row)
            visit(screenLine(row));
    }
}

TerminalEmulator::BufferLines TerminalEmulator::bufferLines(Buffer buffer, LineBreaks breaks) const
{
    BufferLines lines;
    bool joinsNext = false;
    int rowNumber = 0;
    forEachRow(buffer, [&](const TerminalLine &row) {
        const bool goesOn = breaks == LineBreaks::WhereLinesEnd && row.wrapped;
        const QString text = goesOn ? row.wrappedText(m_columns) : row.text();
        if (joinsNext) {
            lines.text.last() += text;
        } else {
            lines.text << text;
            lines.firstRows.push_back(rowNumber);
        }
        joinsNext = goesOn;
        ++rowNumber;
    });
    while (!lines.text.isEmpty() && lines.text.constLast().isEmpty()) {
        lines.text.removeLast();
        lines.firstRows.pop_back();
    }
    return lines;
}

QByteArray TerminalEmulator::exportText(Buffer buffer, LineBreaks breaks) const
{
    QByteArray text;
    for (const QString &line : bufferLines(buffer, breaks).text) {
        text += line.toUtf8();
        text += '\n';
    }
    return text;
}

// MARK: Viewport

int TerminalEmulator::maximumViewportTop() const
{
    return lineCount() - m_rows;
}

int TerminalEmulator::viewportTop() const
{
    const int maximum = maximumViewportTop();
    if (!m_viewportLine)
        return maximum;
    return int(std::clamp<qint64>(*m_viewportLine - firstLineNumber(), 0, maximum));
}

double TerminalEmulator::scrollPosition() const
{
    const int maximum = maximumViewportTop();
    return maximum <= 0 ? 1.0 : double(viewportTop()) / maximum;
}

void TerminalEmulator::setViewportTop(int top)
{
    const int before = viewportTop();
    const int maximum = maximumViewportTop();
    top = std::clamp(top, 0, maximum);
    if (top >= maximum)
        m_viewportLine.reset();
    else
        m_viewportLine = firstLineNumber() + top;
    if (top != before) {
        markChanged();
        if (m_batchDepth == 0)
            Q_EMIT viewportChanged();
    }
}

void TerminalEmulator::followLiveEnd()
{
    if (isViewportAtBottom())
        return;
    setViewportTop(maximumViewportTop());
    Q_EMIT scrolled(1.0);
}

void TerminalEmulator::scrollToRow(int row)
{
    ChangeBatch batch(*this);
    setViewportTop(row);
    Q_EMIT scrolled(scrollPosition());
}

void TerminalEmulator::scrollBy(int lines)
{
    scrollToRow(viewportTop() + lines);
}

void TerminalEmulator::scrollToPosition(double position)
{
    scrollToRow(int(std::lround(std::clamp(position, 0.0, 1.0) * maximumViewportTop())));
}

// MARK: Positions, selection and search

qint64 TerminalEmulator::firstLineNumber() const
{
    return m_alternateActive ? 0 : m_scrollback.evictedCount();
}

TerminalTextPosition TerminalEmulator::positionOf(int row, int column) const
{
    return {firstLineNumber() + row, column};
}

std::optional<int> TerminalEmulator::rowOfLine(qint64 lineNumber) const
{
    const qint64 row = lineNumber - firstLineNumber();
    if (row < 0 || row >= lineCount())
        return std::nullopt;
    return int(row);
}

QString TerminalEmulator::rangeText(TerminalTextPosition start, TerminalTextPosition end) const
{
    QStringList lines;
    bool joinsNext = false;
    for (qint64 number = start.line; number <= end.line; ++number) {
        const std::optional<int> row = rowOfLine(number);
        if (!row)
            continue;
        const TerminalLine line = this->line(*row);
        const int first = number == start.line ? start.column : 0;
        int last = number == end.line ? end.column : m_columns;
        // A row that wrapped goes on in the next one, without a line break;
        // a wide character that did not fit left its last cell empty.
        const bool goesOn = line.wrapped && number != end.line;
        if (goesOn && line.lastCellSkipped && last == m_columns && last > first)
            --last;
        QString text;
        for (int column = first; column < last; ++column)
            text += line.cellText(column);
        // Rows that end inside the range end where their text ends.
        if (!goesOn && (number != end.line || last >= m_columns)) {
            while (text.endsWith(u' '))
                text.chop(1);
        }
        if (joinsNext && !lines.isEmpty())
            lines.last() += text;
        else
            lines << text;
        joinsNext = goesOn;
    }
    return lines.join(u'\n');
}

void TerminalEmulator::setSelection(int anchorRow, int anchorColumn, int headRow, int headColumn)
{
    TerminalTextPosition anchor = positionOf(anchorRow, anchorColumn);
    TerminalTextPosition head = positionOf(headRow, headColumn);
    if (head < anchor)
        std::swap(anchor, head);
    const TextRange range{anchor, {head.line, head.column + 1}};
    if (m_selection && m_selection->start == range.start && m_selection->end == range.end)
        return;
    ChangeBatch batch(*this);
    m_selection = range;
    markChanged();
    Q_EMIT selectionChanged();
}

void TerminalEmulator::selectWord(int row, int column)
{
    const TerminalLine line = this->line(row);
    const auto isWordCell = [&](int c) {
        const QString text = line.cellText(c);
        return line.cellAt(c).isContinuation() || (!text.isEmpty() && !text.at(0).isSpace());
    };
    if (!isWordCell(column)) {
        setSelection(row, column, row, column);
        return;
    }
    int first = column;
    int last = column;
    while (first > 0 && isWordCell(first - 1))
        --first;
    while (last + 1 < m_columns && isWordCell(last + 1))
        ++last;
    setSelection(row, first, row, last);
}

void TerminalEmulator::clearSelection()
{
    if (!m_selection)
        return;
    ChangeBatch batch(*this);
    m_selection.reset();
    markChanged();
    Q_EMIT selectionChanged();
}

bool TerminalEmulator::hasSelection() const
{
    return m_selection.has_value();
}

QString TerminalEmulator::selectedText() const
{
    if (!m_selection)
        return {};
    return rangeText(m_selection->start, m_selection->end);
}

bool TerminalEmulator::isSelected(int row, int column) const
{
    return m_selection && m_selection->contains(positionOf(row, column));
}

bool TerminalEmulator::findNext(const QString &term)
{
    return step(term, +1);
}

bool TerminalEmulator::findPrevious(const QString &term)
{
    return step(term, -1);
}

bool TerminalEmulator::step(const QString &term, int direction)
{
    const MatchCache &found = matchesOf(term);
    const QList<TerminalSearchMatch> &matches = found.matches;
    if (matches.isEmpty()) {
        clearSearchHighlight();
        return false;
    }
    const int count = int(matches.size());
    int index = direction > 0 ? 0 : count - 1;
    if (m_searchIndex && term == m_searchTerm)
        index = (*m_searchIndex + direction + count) % count;
    m_searchTerm = term;
    m_searchIndex = index;
    const TerminalSearchMatch match = matches[index];
    highlightMatch(found.firstRows[size_t(match.row)], match);
    return true;
}

// The lines searched are whole: an occurrence that a wrap split is found,
// as copying the text would show it.
const TerminalEmulator::MatchCache &TerminalEmulator::matchesOf(const QString &term) const
{
    if (!m_matchCache || m_matchCache->term != term || m_matchCache->generation != m_textGeneration) {
        BufferLines lines = bufferLines(Buffer::Active, LineBreaks::WhereLinesEnd);
        m_matchCache = MatchCache{term, m_textGeneration, TerminalSearchMatch::collect(lines.text, term),
                                  std::move(lines.firstRows)};
    }
    return *m_matchCache;
}

// The first cell of each grapheme of the line that starts at `firstRow`,
// over every row it wrapped into, and after them the end of its last row.
std::vector<TerminalTextPosition> TerminalEmulator::graphemePositions(int firstRow) const
{
    QString text;
    std::vector<TerminalTextPosition> positionAtOffset;
    int row = firstRow;
    for (bool goesOn = true; goesOn && row < lineCount(); ++row) {
        const TerminalLine cells = line(row);
        goesOn = cells.wrapped;
        // A last cell left empty by a wide character is no part of the text.
        const CellText rowText = cellText(cells, goesOn && cells.lastCellSkipped ? m_columns - 1 : m_columns);
        text += rowText.text;
        for (const int column : rowText.cellAtOffset)
            positionAtOffset.push_back(positionOf(row, column));
    }
    std::vector<TerminalTextPosition> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.position() < text.size()) {
        starts.push_back(positionAtOffset[size_t(finder.position())]);
        if (finder.toNextBoundary() == -1)
            break;
    }
    starts.push_back(positionOf(row - 1, m_columns));
    return starts;
}

void TerminalEmulator::highlightMatch(int firstRow, const TerminalSearchMatch &match)
{
    const std::vector<TerminalTextPosition> graphemes = graphemePositions(firstRow);
    const auto positionOfGrapheme = [&](int grapheme) {
        return graphemes[size_t(std::clamp(grapheme, 0, int(graphemes.size()) - 1))];
    };
    ChangeBatch batch(*this);
    m_searchHighlight = TextRange{positionOfGrapheme(match.column), positionOfGrapheme(match.column + match.length)};
    markChanged();
}

void TerminalEmulator::clearSearchHighlight()
{
    m_searchTerm.clear();
    m_searchIndex.reset();
    if (!m_searchHighlight)
        return;
    ChangeBatch batch(*this);
    m_searchHighlight.reset();
    markChanged();
}

bool TerminalEmulator::isSearchHighlighted(int row, int column) const
{
    return m_searchHighlight && m_searchHighlight->contains(positionOf(row, column));
}

std::optional<int> TerminalEmulator::searchHighlightRow() const
{
    if (!m_searchHighlight)
        return std::nullopt;
    return rowOfLine(m_searchHighlight->start.line);
}

// MARK: Links

QUrl TerminalEmulator::linkAt(int row, int column) const
{
    const TerminalTextPosition position = positionOf(row, column);
    for (auto span = m_links.rbegin(); span != m_links.rend(); ++span) {
        if (span->range.contains(position) && qHash(rangeText(span->range.start, span->range.end)) == span->textHash)
            return openableUrl(span->uri);
    }
    // An address written as text: the run it belongs to, without the
    // punctuation that usually follows one in prose.
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|mailto:)[^\s<>"'`]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const CellText cells = cellText(line(row), m_columns);
    for (const QRegularExpressionMatch &match : address.globalMatch(cells.text)) {
        QString text = match.captured();
        while (!text.isEmpty() && QStringLiteral(".,;:!?)]}").contains(text.back()))
            text.chop(1);
        const qsizetype start = match.capturedStart();
        const qsizetype end = start + text.size();
        if (end > start && cells.cellAtOffset[size_t(start)] <= column
            && column <= cells.cellAtOffset[size_t(end - 1)])
            return openableUrl(text);
    }
    return {};
}
