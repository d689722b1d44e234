#include "terminal/TerminalCharacterSets.h"

#include <cstring>

namespace {

constexpr char ESC = 0x1B;
constexpr char SO = 0x0E;
constexpr char SI = 0x0F;
// The intermediates that designate G0 to G3, in that order.
constexpr char designators[] = "()*+";

} // namespace

void TerminalCharacterSets::follow(QByteArrayView escapeSequence)
{
    if (escapeSequence.size() < 3)
        return;
    const char *found = std::strchr(designators, escapeSequence[1]);
    if (!found || *found == 0)
        return;
    m_current.designations[size_t(found - designators)] = escapeSequence.sliced(2).toByteArray();
}

void TerminalCharacterSets::followShifts(QByteArrayView bytes)
{
    // The last shift in the bytes decides.
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        if (bytes[i] == SO || bytes[i] == SI) {
            m_current.shiftedOut = bytes[i] == SO;
            return;
        }
    }
}

void TerminalCharacterSets::save()
{
    m_saved = m_current;
}

QByteArray TerminalCharacterSets::restore()
{
    m_current = m_saved;
    QByteArray bytes;
    for (size_t set = 0; set < m_current.designations.size(); ++set)
        bytes += QByteArray(1, ESC) + designators[set] + m_current.designations[set];
    bytes += m_current.shiftedOut ? SO : SI;
    return bytes;
}

void TerminalCharacterSets::reset()
{
    m_current = {};
    m_saved = {};
}
