/*
 * Parses "ESC [" sequences into a marker, numbers and a final byte, and returns nothing for
 * anything outside that plain shape.
 */
#include "terminal/TerminalControlSequence.h"

#include <algorithm>

namespace {

// Larger parameters mean nothing to a terminal; they are held at this.
constexpr int largestParameter = 65535;

bool isMarker(char byte)
{
    return byte >= '<' && byte <= '?';
}

} // namespace

std::optional<TerminalControlSequence> TerminalControlSequence::parse(QByteArrayView sequence)
{
    // Three bytes is the shortest: the prefix and a final byte, as in "ESC [ m".
    if (sequence.size() < 3 || !sequence.startsWith("\x1b["))
        return std::nullopt;
    TerminalControlSequence result;
    result.final = sequence.back();
    if (result.final < 0x40 || result.final > 0x7E)
        return std::nullopt;
    QByteArrayView parameters = sequence.sliced(2, sequence.size() - 3);
    if (!parameters.isEmpty() && isMarker(parameters.front())) {
        result.marker = parameters.front();
        parameters = parameters.sliced(1);
    }
    // Starts with one 0, so an empty list gives {0}, ";5" gives {0, 5}, and a trailing ";" adds a
    // 0.
    result.parameters.push_back(0);
    for (const char byte : parameters) {
        if (byte >= '0' && byte <= '9')
            result.parameters.back() = std::min(result.parameters.back() * 10 + (byte - '0'), largestParameter);
        else if (byte == ';')
            result.parameters.push_back(0);
        else
            return std::nullopt;
    }
    return result;
}

bool TerminalControlSequence::hasParameter(int value) const
{
    return std::find(parameters.begin(), parameters.end(), value) != parameters.end();
}
