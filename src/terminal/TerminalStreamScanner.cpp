#include "terminal/TerminalStreamScanner.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace {

constexpr char ESC = 0x1B;
constexpr char BEL = 0x07;
// CAN and SUB abort any sequence in progress.
constexpr char CAN = 0x18;
constexpr char SUB = 0x1A;

// The first byte of a C1 control in UTF-8; the second is 0x80 to 0x9F.
constexpr char c1Lead = char(0xC2);

bool isC1ControlTail(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0x80 && b <= 0x9F;
}

// The final byte of a C1 control's 7-bit form, for the controls xterm acts
// on; 0 for the ones it ignores.
char escapeFinalOfC1Control(char tail)
{
    switch (static_cast<unsigned char>(tail)) {
    case 0x84: // IND
    case 0x85: // NEL
    case 0x88: // HTS
    case 0x8D: // RI
    case 0x8E: // SS2
    case 0x8F: // SS3
    case 0x90: // DCS
    case 0x96: // SPA
    case 0x97: // EPA
    case 0x98: // SOS
    case 0x9A: // DECID
    case 0x9B: // CSI
    case 0x9C: // ST
    case 0x9D: // OSC
    case 0x9E: // PM
    case 0x9F: // APC
        return char(static_cast<unsigned char>(tail) - 0x40);
    default:
        return 0;
    }
}

bool abortsSequence(char byte)
{
    return byte == CAN || byte == SUB;
}

bool isC0Control(char byte)
{
    return byte >= 0 && byte < 0x20;
}

// C0 controls within a sequence act where they stand; DEL is ignored there.
// Neither ends the sequence's parameters.
bool actsInPlace(char byte)
{
    return isC0Control(byte) || byte == 0x7F;
}

// The count of a REP sequence from what stands between "ESC [" and its
// final "b": the first parameter, 0 or none meaning 1. None when a private
// marker, an intermediate byte or any other byte makes it something else.
// Bytes that act in place are no part of it.
std::optional<int> repeatCount(QByteArrayView parameters)
{
    qint64 count = 0;
    bool inFirstParameter = true;
    for (const char byte : parameters) {
        if (byte >= '0' && byte <= '9') {
            if (inFirstParameter)
                count = std::min<qint64>(count * 10 + (byte - '0'), INT_MAX);
        } else if (byte == ';' || byte == ':') {
            inFirstParameter = false;
        } else if (!actsInPlace(byte)) {
            return std::nullopt;
        }
    }
    return std::max<int>(int(count), 1);
}

// The bytes between ESC and the final byte of an escape sequence.
bool isIntermediate(char byte)
{
    return byte >= 0x20 && byte <= 0x2F;
}

// Digits, the separators ";" and ":", and the private markers "<=>?".
bool isParameterByte(char byte)
{
    return byte >= 0x30 && byte <= 0x3F;
}

// Leaves out the parameters after the first maximumParameters of the run of
// parameter bytes that starts at `first`, keeping the bytes that act in
// place among them.
void dropExcessParameters(QByteArray &sequence, qsizetype first)
{
    int parameters = 1;
    qsizetype cut = -1;
    qsizetype end = first;
    for (; end < sequence.size(); ++end) {
        const char byte = sequence[end];
        if (!isParameterByte(byte) && !actsInPlace(byte))
            break;
        if ((byte == ';' || byte == ':') && ++parameters > TerminalStreamScanner::maximumParameters && cut < 0)
            cut = end;
    }
    if (cut < 0)
        return;
    QByteArray kept = sequence.first(cut);
    std::copy_if(sequence.begin() + cut, sequence.begin() + end, std::back_inserter(kept), actsInPlace);
    sequence = kept + sequence.sliced(end);
}

bool isContinuationByte(char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The number of bytes a UTF-8 sequence starting with this byte has, or 1 for
// ASCII and for bytes that cannot start one.
int sequenceLength(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// U+FFFD, the replacement character, in UTF-8.
constexpr QByteArrayView replacementCharacter("\xEF\xBF\xBD");

// How many bytes at the end of `text` begin a UTF-8 character that is not
// complete yet.
qsizetype incompleteTail(QByteArrayView text)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, text.size()); ++back) {
        const char byte = text[text.size() - back];
        if (isContinuationByte(byte))
            continue;
        return sequenceLength(byte) > back ? back : 0;
    }
    return 0;
}

// Appends to a string being assembled unless that would pass `maximum`,
// after which the string is marked too long and stays so.
void appendBounded(QByteArray &buffer, bool &tooLong, QByteArrayView text, qsizetype maximum)
{
    if (!tooLong && buffer.size() + text.size() <= maximum)
        buffer.append(text);
    else
        tooLong = true;
}

} // namespace

void TerminalStreamScanner::scan(QByteArrayView chunk, Sink &sink)
{
    QByteArray translated;
    chunk = withC1ControlsAsEscapes(chunk, translated);
    qsizetype i = completeCharacter(chunk, sink);
    while (i < chunk.size()) {
        const QByteArrayView rest = chunk.sliced(i);
        switch (m_state) {
        case State::Ground:
            i += scanGround(rest, sink);
            break;
        case State::ControlString:
            i += scanControlString(rest, sink);
            break;
        case State::IgnoredString:
            i += scanIgnoredString(rest);
            break;
        case State::Command:
            i += scanCommand(rest, sink);
            break;
        case State::Escape:
            scanEscape(rest[0], sink);
            ++i;
            break;
        case State::ControlSequence:
            i += scanControlSequence(rest, sink);
            break;
        case State::EscapeSequence:
            i += scanEscapeSequence(rest, sink);
            break;
        case State::CommandEscape:
            scanCommandEscape(rest[0], sink);
            ++i;
            break;
        }
    }
}

// C2 is never a UTF-8 continuation byte: wherever it stands, it starts a
// character, so the pair is a C1 control in any state.
QByteArrayView TerminalStreamScanner::withC1ControlsAsEscapes(QByteArrayView chunk, QByteArray &translated)
{
    const bool held = std::exchange(m_heldC1Lead, false);
    if (!held && !chunk.contains(c1Lead))
        return chunk;
    if (held)
        translated.append(c1Lead);
    translated.append(chunk);
    qsizetype kept = 0;
    for (qsizetype i = 0; i < translated.size(); ++i) {
        const char byte = translated[i];
        if (byte == c1Lead && i + 1 == translated.size()) {
            m_heldC1Lead = true;
            break;
        }
        if (byte == c1Lead && isC1ControlTail(translated[i + 1])) {
            if (const char final = escapeFinalOfC1Control(translated[++i])) {
                translated[kept++] = ESC;
                translated[kept++] = final;
            }
            continue;
        }
        translated[kept++] = byte;
    }
    translated.truncate(kept);
    return translated;
}

qsizetype TerminalStreamScanner::completeCharacter(QByteArrayView chunk, Sink &sink)
{
    if (m_partialCharacter.isEmpty())
        return 0;
    qsizetype taken = 0;
    const int length = sequenceLength(m_partialCharacter[0]);
    while (m_partialCharacter.size() < length && taken < chunk.size() && isContinuationByte(chunk[taken]))
        m_partialCharacter.append(chunk[taken++]);
    if (m_partialCharacter.size() < length && taken == chunk.size())
        return taken;
    // Complete, or cut short by a byte that cannot continue it.
    sink.passThrough(m_partialCharacter.size() < length ? replacementCharacter : QByteArrayView(m_partialCharacter));
    m_partialCharacter.clear();
    return taken;
}

QByteArrayView TerminalStreamScanner::withCutCharactersReplaced(QByteArrayView text, QByteArray &replaced)
{
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int length = sequenceLength(text[i]);
        if (length == 1)
            continue;
        qsizetype end = i + 1;
        while (end < text.size() && end < i + length && isContinuationByte(text[end]))
            ++end;
        if (end < i + length) {
            replaced.append(text.sliced(copied, i - copied)).append(replacementCharacter);
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0)
        return text;
    return replaced.append(text.sliced(copied));
}

qsizetype TerminalStreamScanner::scanGround(QByteArrayView rest, Sink &sink)
{
    QByteArray replaced;
    const void *found = std::memchr(rest.data(), ESC, size_t(rest.size()));
    if (!found) {
        const qsizetype tail = incompleteTail(rest);
        if (rest.size() > tail)
            sink.passThrough(withCutCharactersReplaced(rest.first(rest.size() - tail), replaced));
        m_partialCharacter = rest.last(tail).toByteArray();
        return rest.size();
    }
    const qsizetype plain = static_cast<const char *>(found) - rest.data();
    if (plain > 0)
        sink.passThrough(withCutCharactersReplaced(rest.first(plain), replaced));
    // The ESC is held back until the next byte shows whether an OSC starts.
    m_state = State::Escape;
    return plain + 1;
}

qsizetype TerminalStreamScanner::scanControlString(QByteArrayView rest, Sink &sink)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char byte = rest[i];
        if (byte != ESC && byte != BEL && !abortsSequence(byte))
            continue;
        appendBounded(m_controlString, m_controlStringTooLong, rest.first(i), maximumControlStringLength);
        if (byte == ESC) {
            m_state = State::Escape;
            m_escapeInControlString = true;
        } else if (byte == BEL) {
            // libvterm ends a device control string at BEL as well.
            finishControlString(sink);
        } else {
            m_controlString.clear();
            m_state = State::Ground;
        }
        return i + 1;
    }
    appendBounded(m_controlString, m_controlStringTooLong, rest, maximumControlStringLength);
    return rest.size();
}

// SOS, PM and APC: nothing of them is shown. As in the VT parsers, only
// ST ends one, CAN or SUB cancels it, and any other escape cancels it and
// starts a sequence of its own.
qsizetype TerminalStreamScanner::scanIgnoredString(QByteArrayView rest)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char byte = rest[i];
        if (byte == ESC) {
            m_state = State::Escape;
            m_escapeInIgnoredString = true;
            return i + 1;
        }
        if (abortsSequence(byte)) {
            m_state = State::Ground;
            return i + 1;
        }
    }
    return rest.size();
}

qsizetype TerminalStreamScanner::scanCommand(QByteArrayView rest, Sink &sink)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char byte = rest[i];
        if (byte == BEL || byte == ESC || abortsSequence(byte)) {
            appendBounded(m_command, m_commandTooLong, rest.first(i), maximumCommandLength);
            if (byte == BEL) {
                finishCommand(sink);
            } else if (byte == ESC) {
                m_state = State::CommandEscape;
            } else {
                m_command.clear();
                m_state = State::Ground;
            }
            return i + 1;
        }
    }
    appendBounded(m_command, m_commandTooLong, rest, maximumCommandLength);
    return rest.size();
}

void TerminalStreamScanner::scanEscape(char byte, Sink &sink)
{
    if (m_escapeInControlString || m_escapeInIgnoredString) {
        const bool endsControlString = std::exchange(m_escapeInControlString, false);
        m_escapeInIgnoredString = false;
        if (byte == '\\') {
            if (endsControlString)
                finishControlString(sink);
            else
                m_state = State::Ground;
            return;
        }
        // Any other escape cancels the string (as in libvterm) and starts
        // a sequence of its own.
        m_controlString.clear();
        if (byte == ESC)
            return;
    }
    // Each escape reaches libvterm in one write: it keeps pointers into a
    // write's bytes while parsing it.
    const char sequence[] = {ESC, byte};
    switch (byte) {
    case ']':
        m_command.clear();
        m_commandTooLong = false;
        m_state = State::Command;
        return;
    case '[':
        m_heldSequence.append(sequence, 2);
        m_state = State::ControlSequence;
        return;
    case ESC:
        sink.passThrough(QByteArrayView(sequence, 1));
        return;
    case 'P': // DCS
        m_controlString.clear();
        m_controlStringTooLong = false;
        m_state = State::ControlString;
        return;
    case 'X': // SOS
    case '^': // PM
    case '_': // APC
        m_state = State::IgnoredString;
        return;
    default:
        break;
    }
    if (isIntermediate(byte)) {
        // Held until its final byte (a character set's, say), so that it
        // reaches libvterm whole.
        m_heldSequence.append(sequence, 2);
        m_state = State::EscapeSequence;
        return;
    }
    if (byte >= 0 && byte < 0x20 && !abortsSequence(byte)) {
        // A C0 control inside an escape sequence is executed in place; the
        // escape sequence goes on.
        sink.passThrough(QByteArrayView(&byte, 1));
        return;
    }
    passEscapeSequence(QByteArrayView(sequence, 2), sink);
    m_state = State::Ground;
}

// The rest of an escape sequence with intermediate bytes. Controls act in
// place; an escape, CAN or SUB abandons it, as in the VT parsers.
qsizetype TerminalStreamScanner::scanEscapeSequence(QByteArrayView rest, Sink &sink)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char byte = rest[i];
        if (isIntermediate(byte)) {
            appendBounded(m_heldSequence, m_heldSequenceTooLong, QByteArrayView(&byte, 1), maximumHeldSequenceLength);
            continue;
        }
        if (byte == ESC || abortsSequence(byte)) {
            abandonHeldSequence(sink);
            if (abortsSequence(byte))
                sink.passThrough(QByteArrayView(&byte, 1));
            m_state = byte == ESC ? State::Escape : State::Ground;
            return i + 1;
        }
        if (actsInPlace(byte)) {
            if (byte != 0x7F)
                sink.passThrough(QByteArrayView(&byte, 1));
            continue;
        }
        appendBounded(m_heldSequence, m_heldSequenceTooLong, QByteArrayView(&byte, 1), maximumHeldSequenceLength);
        if (!m_heldSequenceTooLong)
            passEscapeSequence(m_heldSequence, sink);
        clearHeldSequence();
        m_state = State::Ground;
        return i + 1;
    }
    return rest.size();
}

void TerminalStreamScanner::passEscapeSequence(QByteArrayView sequence, Sink &sink)
{
    if (!sink.takeEscapeSequence(sequence))
        sink.passThrough(sequence);
}

qsizetype TerminalStreamScanner::scanControlSequence(QByteArrayView rest, Sink &sink)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char byte = rest[i];
        const bool isFinal = byte >= 0x40 && byte <= 0x7E;
        if (byte != ESC && !isFinal && !abortsSequence(byte))
            continue;
        // An ESC is not part of the sequence it cuts short.
        appendBounded(m_heldSequence, m_heldSequenceTooLong, rest.first(byte == ESC ? i : i + 1),
                      maximumHeldSequenceLength);
        dropExcessParameters(m_heldSequence, 2);
        if (isFinal)
            finishControlSequence(sink);
        else
            abandonHeldSequence(sink);
        m_state = byte == ESC ? State::Escape : State::Ground;
        return i + 1;
    }
    appendBounded(m_heldSequence, m_heldSequenceTooLong, rest, maximumHeldSequenceLength);
    return rest.size();
}

void TerminalStreamScanner::finishControlSequence(Sink &sink)
{
    if (m_heldSequenceTooLong) {
        passHeldSequence(sink);
        return;
    }
    if (m_heldSequence.back() == 'b') {
        passRepeat(sink);
        return;
    }
    if (sink.takeControlSequence(m_heldSequence))
        clearHeldSequence();
    else
        passHeldSequence(sink);
}

// Emptied without giving up its memory: a flood of coloured text holds a
// sequence every few bytes. An overlong sequence is dropped.
void TerminalStreamScanner::passHeldSequence(Sink &sink)
{
    if (!m_heldSequenceTooLong)
        sink.passThrough(m_heldSequence);
    clearHeldSequence();
}

// A sequence cut short by ESC, CAN or SUB is abandoned, as in the VT
// parsers; only the controls within it (and the CAN or SUB that cut it) act.
// libvterm never gets it unfinished: when the escape that cut it starts a
// string kept from libvterm (OSC, DCS, SOS, PM, APC), libvterm would never
// see that escape and would take the text after the string as more of the
// sequence, past the parameters it keeps.
void TerminalStreamScanner::abandonHeldSequence(Sink &sink)
{
    if (!m_heldSequenceTooLong)
        passControls(QByteArrayView(m_heldSequence).sliced(2), sink);
    clearHeldSequence();
}

void TerminalStreamScanner::clearHeldSequence()
{
    m_heldSequence.resize(0);
    m_heldSequenceTooLong = false;
}

void TerminalStreamScanner::passControls(QByteArrayView sequence, Sink &sink)
{
    QByteArray controls;
    std::copy_if(sequence.begin(), sequence.end(), std::back_inserter(controls), isC0Control);
    if (!controls.isEmpty())
        sink.passThrough(controls);
}

// The C0 controls within the sequence still act first, as libvterm runs
// them in place. A "b" sequence that is no plain REP means nothing to
// libvterm either and goes no further.
void TerminalStreamScanner::passRepeat(Sink &sink)
{
    const QByteArrayView parameters = QByteArrayView(m_heldSequence).sliced(2, m_heldSequence.size() - 3);
    passControls(parameters, sink);
    if (const std::optional<int> count = repeatCount(parameters))
        sink.repeatPrecedingCharacter(*count);
    clearHeldSequence();
}

void TerminalStreamScanner::scanCommandEscape(char byte, Sink &sink)
{
    if (byte == '\\') {
        finishCommand(sink);
        return;
    }
    // Any other escape cuts the string short: what came of it is not what
    // was sent (a folder report cut before its end names another folder),
    // so it is dropped, and the escape starts a sequence of its own.
    m_command.clear();
    m_commandTooLong = false;
    m_state = State::Escape;
    scanEscape(byte, sink);
}

void TerminalStreamScanner::finishCommand(Sink &sink)
{
    if (!m_commandTooLong)
        sink.operatingSystemCommand(m_command);
    m_command.clear();
    m_commandTooLong = false;
    m_state = State::Ground;
}

void TerminalStreamScanner::finishControlString(Sink &sink)
{
    dropExcessParameters(m_controlString, 0);
    if (!m_controlStringTooLong)
        sink.deviceControlString(m_controlString);
    m_controlString.clear();
    m_controlStringTooLong = false;
    m_state = State::Ground;
}
