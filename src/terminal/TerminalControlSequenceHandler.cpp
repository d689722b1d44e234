#include "terminal/TerminalControlSequenceHandler.h"

#include "terminal/TerminalControlSequence.h"
#include "terminal/TerminalScreenGrid.h"

#include <QList>

#include <vterm.h>

#include <algorithm>
#include <optional>

namespace {

// DEC private modes done here: the column mode and the alternate screen's.
constexpr int columnMode = 3;
constexpr int alternateScreen = 47;
constexpr int alternateScreenErasedOnLeaving = 1047;
constexpr int savedCursorMode = 1048;
constexpr int alternateScreenWithCursor = 1049;
constexpr int handledDecModes[] = {columnMode, alternateScreen, alternateScreenErasedOnLeaving, savedCursorMode,
                                   alternateScreenWithCursor};

// libvterm's own switch, which is 1047's without the erasing.
constexpr char showAlternate[] = "\x1b[?1047h";
constexpr char showMain[] = "\x1b[?1047l";
constexpr char eraseScreen[] = "\x1b[2J";

// Whether an SGR sequence ("ESC [" parameters "m") conceals the text that
// follows (8), shows it again (28, and 0 or nothing, which reset every
// attribute), or leaves it; none for another sequence ending in "m". The
// numbers of a 38 or 48 colour ("5;index", "2;red;green;blue") are no
// attributes. Controls inside act in place and are no part of it. Read
// without allocating: coloured output holds one every few bytes.
std::optional<bool> concealmentSetBy(QByteArrayView sequence)
{
    std::optional<bool> concealed;
    int value = 0;
    bool inSubParameters = false;
    bool expectsColourKind = false;
    int colourNumbersLeft = 0;
    const auto endParameter = [&] {
        if (colourNumbersLeft > 0) {
            --colourNumbersLeft;
        } else if (expectsColourKind) {
            expectsColourKind = false;
            colourNumbersLeft = value == 5 ? 1 : value == 2 ? 3 : 0;
        } else if (value == 0 || value == 28) {
            concealed = false;
        } else if (value == 8) {
            concealed = true;
        } else if ((value == 38 || value == 48) && !inSubParameters) {
            expectsColourKind = true;
        }
        value = 0;
        inSubParameters = false;
    };
    for (const char byte : sequence.sliced(2, sequence.size() - 3)) {
        if (byte >= '0' && byte <= '9') {
            if (!inSubParameters)
                value = std::min(value * 10 + (byte - '0'), 1000);
        } else if (byte == ':') {
            inSubParameters = true;
        } else if (byte == ';') {
            endParameter();
        } else if (byte >= 0x20 && byte != 0x7F) {
            return std::nullopt;
        }
    }
    endParameter();
    return concealed;
}

QByteArray number(int value)
{
    return QByteArray::number(value);
}

} // namespace

TerminalControlSequenceHandler::TerminalControlSequenceHandler(VTermState *state, TerminalScreenGrid &grid,
                                                               Client &client)
    : m_state(state)
    , m_grid(grid)
    , m_client(client)
{
}

void TerminalControlSequenceHandler::passThrough(QByteArrayView bytes)
{
    m_client.write(m_characterSets.text(bytes, m_translatedText));
}

bool TerminalControlSequenceHandler::takeControlSequence(QByteArrayView sequence)
{
    if (sequence == "\x1b[!p") {
        resetWhatLibvtermDoesNotKeep();
        return false;
    }
    const char final = sequence.back();
    if (final == 'm') {
        if (const std::optional<bool> concealed = concealmentSetBy(sequence))
            m_grid.setConcealed(*concealed);
        return false;
    }
    if (final != 'J' && final != 'n' && final != 'h' && final != 'l' && final != 'c')
        return false;
    const std::optional<TerminalControlSequence> parsed = TerminalControlSequence::parse(sequence);
    if (!parsed)
        return false;
    if (final == 'J' && !parsed->marker && parsed->parameters.front() == 3) {
        m_client.eraseScrollback();
        return true;
    }
    if (final == 'n' && (!parsed->marker || parsed->marker == '?') && parsed->parameters == std::vector<int>{6}) {
        reportCursorPosition(parsed->marker == '?');
        return true;
    }
    if ((final == 'h' || final == 'l') && parsed->marker == '?')
        return takeDecModes(*parsed);
    // The tertiary device attributes (DECRPTUI): xterm's unit id of zeros.
    // libvterm gives no answer, and a program that asks waits for its own
    // time-out.
    if (final == 'c' && parsed->marker == '=' && parsed->parameters == std::vector<int>{0}) {
        m_client.reply("\x1bP!|00000000\x1b\\");
        return true;
    }
    return false;
}

// Follows the character sets' designations; saves and restores the cursor
// (DECSC, DECRC) and does the full reset (RIS).
bool TerminalControlSequenceHandler::takeEscapeSequence(QByteArrayView sequence)
{
    m_characterSets.follow(sequence);
    if (sequence == "\x1b" "7") {
        saveCursor();
        return true;
    }
    if (sequence == "\x1b" "8") {
        restoreCursor();
        return true;
    }
    if (sequence == "\x1b" "c") {
        fullReset();
        return true;
    }
    return false;
}

void TerminalControlSequenceHandler::deviceControlString(QByteArrayView string)
{
    // Only status requests (DECRQSS) do anything in libvterm, and it answers
    // just these settings; for any other it passes a number where
    // vsnprintf expects a string. Those get the "invalid request" answer
    // here.
    if (!string.startsWith("$q"))
        return;
    static const QByteArrayView answered[] = {"m", "r", "s", " q", "\"q"};
    if (std::find(std::begin(answered), std::end(answered), string.sliced(2)) == std::end(answered)) {
        m_client.reply("\x1bP0$r\x1b\\");
        return;
    }
    // The whole string in one write: libvterm 0.1.4 keeps only the part of a
    // string given in the write that ends it.
    m_client.write("\x1bP" + string.toByteArray() + "\x1b\\");
}

// REP, which the stream scanner keeps from libvterm, done with libvterm's
// own printing: the character again, with the current pen, wrapping and
// insert mode. Nothing follows a character that took no cell.
void TerminalControlSequenceHandler::repeatPrecedingCharacter(int count)
{
    const QByteArray character = m_grid.lastPrintedCharacter();
    if (character.isEmpty())
        return;
    // Beyond a screenful the same character only scrolls past again.
    m_client.write(character.repeated(std::min(count, m_grid.columns() * m_grid.rows())));
}

// libvterm's reset leaves the alternate screen shown (and erases it), where
// xterm's goes back to the main one.
void TerminalControlSequenceHandler::fullReset()
{
    if (m_grid.isAlternateShown())
        m_client.write(showMain);
    m_client.write("\x1b" "c");
    resetWhatLibvtermDoesNotKeep();
    m_grid.eraseAlternateScreen();
}

bool TerminalControlSequenceHandler::isDecModeSet(int mode)
{
    const QByteArray code = number(mode);
    return m_client.ask("\x1b[?" + code + "$p") == "\x1b[?" + code + ";1$y";
}

// Each mode in its turn, as xterm takes them; the ones libvterm does as
// xterm does go to it one by one.
bool TerminalControlSequenceHandler::takeDecModes(const TerminalControlSequence &sequence)
{
    const auto isHandled = [](int mode) { return std::ranges::find(handledDecModes, mode) != std::end(handledDecModes); };
    if (std::ranges::none_of(sequence.parameters, isHandled))
        return false;
    const bool set = sequence.final == 'h';
    for (const int mode : sequence.parameters) {
        if (isHandled(mode))
            setDecMode(mode, set);
        else
            m_client.write("\x1b[?" + number(mode) + (set ? 'h' : 'l'));
    }
    return true;
}

void TerminalControlSequenceHandler::setDecMode(int mode, bool set)
{
    switch (mode) {
    case columnMode:
        m_client.write(set ? "\x1b[?3h" : "\x1b[?3l");
        resetForColumnMode();
        break;
    case alternateScreen:
        showAlternateScreen(set);
        break;
    case alternateScreenErasedOnLeaving:
        if (!set && m_grid.isAlternateShown())
            m_client.write(eraseScreen);
        showAlternateScreen(set);
        break;
    case savedCursorMode:
        if (set)
            saveCursor();
        else
            restoreCursor();
        break;
    case alternateScreenWithCursor:
        if (set) {
            saveCursor();
            showAlternateScreen(true);
            m_client.write(eraseScreen);
        } else {
            // In one write: the terminal tells a cursor put back where it
            // was when the alternate screen came up from any other, to keep
            // it on its text when the main screen was cut again meanwhile.
            m_client.write(QByteArray(showMain) + restoring(m_savedCursors[0]));
        }
        break;
    default:
        break;
    }
}

void TerminalControlSequenceHandler::showAlternateScreen(bool shown)
{
    if (shown == m_grid.isAlternateShown())
        return;
    if (!shown) {
        m_client.write(showMain);
        return;
    }
    m_grid.holdAlternateScreen(true);
    m_client.write(showAlternate);
    m_grid.holdAlternateScreen(false);
}

TerminalSavedCursor &TerminalControlSequenceHandler::savedCursor()
{
    return m_savedCursors[m_grid.isAlternateShown() ? 1 : 0];
}

void TerminalControlSequenceHandler::saveCursor()
{
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    TerminalSavedCursor &saved = savedCursor();
    saved.row = cursor.row;
    saved.column = cursor.col;
    saved.pen = statusOf("m");
    saved.protection = statusOf("\"q");
    saved.originMode = isDecModeSet(6);
    saved.characterSets = m_characterSets;
    saved.concealed = m_grid.isConcealed();
}

void TerminalControlSequenceHandler::restoreCursor()
{
    m_client.write(restoring(savedCursor()));
}

QByteArray TerminalControlSequenceHandler::restoring(const TerminalSavedCursor &saved)
{
    m_characterSets = saved.characterSets;
    m_grid.setConcealed(saved.concealed);
    QByteArray bytes = saved.characterSets.designationBytes();
    // Setting origin mode homes the cursor, which then moves from there:
    // in origin mode, from the margins' corner.
    const VTermPos corner = saved.originMode ? marginsCorner() : VTermPos{0, 0};
    bytes += saved.originMode ? "\x1b[?6h" : "\x1b[?6l";
    bytes += "\x1b[" + number(std::max(saved.row - corner.row, 0) + 1) + ';'
        + number(std::max(saved.column - corner.col, 0) + 1) + 'H';
    // One sequence for each attribute: libvterm 0.1.4 writes past its list
    // of parameters after the sixteenth, which a pen with two direct colours
    // and many attributes reaches.
    bytes += "\x1b[0m";
    for (const QByteArray &attribute : saved.pen.split(';')) {
        if (!attribute.isEmpty())
            bytes += "\x1b[" + attribute + 'm';
    }
    bytes += "\x1b[" + (saved.protection.isEmpty() ? QByteArray("0") : saved.protection) + "\"q";
    return bytes;
}

QByteArray TerminalControlSequenceHandler::statusOf(QByteArrayView setting)
{
    const QByteArray answer = m_client.ask("\x1bP$q" + setting.toByteArray() + "\x1b\\");
    const QByteArrayView head = "\x1bP1$r";
    const QByteArray tail = setting.toByteArray() + "\x1b\\";
    if (!answer.startsWith(head) || !answer.endsWith(tail) || answer.size() < head.size() + tail.size())
        return {};
    return answer.sliced(head.size(), answer.size() - head.size() - tail.size());
}

int TerminalControlSequenceHandler::firstMargin(char setting)
{
    const int first = statusOf(QByteArrayView(&setting, 1)).split(';').constFirst().toInt();
    return std::max(first, 1);
}

VTermPos TerminalControlSequenceHandler::marginsCorner()
{
    return {firstMargin('r') - 1, isDecModeSet(69) ? firstMargin('s') - 1 : 0};
}

// "ESC [ row ; column R", or with "?" after the "[" for the DEC form. In
// origin mode both count from the margins' corner.
void TerminalControlSequenceHandler::reportCursorPosition(bool decForm)
{
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    const VTermPos corner = isDecModeSet(6) ? marginsCorner() : VTermPos{0, 0};
    m_client.reply("\x1b[" + QByteArray(decForm ? "?" : "") + number(cursor.row - corner.row + 1) + ';'
                   + number(cursor.col - corner.col + 1) + 'R');
}

// A DEC terminal switching between 80 and 132 columns clears the screen,
// resets the margins and homes the cursor. The width stays the one the
// window gives; the rest is done, so that a program that asks for a width
// draws on a clean screen.
void TerminalControlSequenceHandler::resetForColumnMode()
{
    m_client.write("\x1b[r\x1b[s\x1b[2J");
}

void TerminalControlSequenceHandler::resetWhatLibvtermDoesNotKeep()
{
    m_characterSets = {};
    m_grid.setConcealed(false);
    m_savedCursors = {};
}
