#include "terminal/TerminalCharacterSets.h"

#include <cstring>

namespace {

constexpr char ESC = 0x1B;
constexpr char SO = 0x0E;
constexpr char SI = 0x0F;
// The intermediates that designate G0 to G3, in that order.
constexpr char designators[] = "()*+";
// The final byte that designates DEC special graphics.
constexpr QByteArrayView graphics = "0";

// xterm's character for a byte of the graphics set where libvterm 0.1.4
// prints another; empty where they agree.
QByteArrayView xtermGraphic(char byte)
{
    switch (byte) {
    case 0x5F:
        return " ";
    case 0x79:
        return "\u2264";
    case 0x7A:
        return "\u2265";
    case 0x7B:
        return "\u03C0";
    case 0x7C:
        return "\u2260";
    case 0x7D:
        return "\u00A3";
    case 0x7E:
        return "\u00B7";
    default:
        return {};
    }
}

} // namespace

void TerminalCharacterSets::follow(QByteArrayView escapeSequence)
{
    if (escapeSequence.size() < 3)
        return;
    const char *found = std::strchr(designators, escapeSequence[1]);
    if (!found || *found == 0)
        return;
    m_designations[size_t(found - designators)] = escapeSequence.sliced(2).toByteArray();
}

bool TerminalCharacterSets::usesGraphics() const
{
    return m_designations[0] == graphics || m_designations[1] == graphics;
}

QByteArrayView TerminalCharacterSets::text(QByteArrayView bytes, QByteArray &translated)
{
    // Plain text in ASCII, most of what comes: only the last shift decides.
    if (!usesGraphics() || bytes.startsWith(ESC)) {
        for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
            if (bytes[i] == SO || bytes[i] == SI) {
                m_shiftedOut = bytes[i] == SO;
                break;
            }
        }
        return bytes;
    }
    translated.clear();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == SO || byte == SI) {
            m_shiftedOut = byte == SO;
            continue;
        }
        const QByteArrayView replacement = xtermGraphic(byte);
        if (replacement.isEmpty() || m_designations[m_shiftedOut ? 1 : 0] != graphics)
            continue;
        translated += bytes.sliced(copied, i - copied);
        translated += replacement;
        copied = i + 1;
    }
    if (copied == 0)
        return bytes;
    translated += bytes.sliced(copied);
    return translated;
}

QByteArray TerminalCharacterSets::designationBytes() const
{
    QByteArray bytes;
    for (size_t set = 0; set < m_designations.size(); ++set)
        bytes += QByteArray(1, ESC) + designators[set] + m_designations[set];
    bytes += m_shiftedOut ? SO : SI;
    return bytes;
}
