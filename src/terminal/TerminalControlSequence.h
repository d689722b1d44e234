#pragma once

#include <QByteArrayView>

#include <optional>
#include <vector>

// A plain control sequence, "ESC [", an optional private marker ("<=>?"),
// numeric parameters separated by ";" and a final byte, read for the few
// sequences the terminal answers itself instead of libvterm.
struct TerminalControlSequence
{
    // 0 for none.
    char marker = 0;
    // A missing parameter reads as 0; there is always at least one.
    std::vector<int> parameters;
    char final = 0;

    // Nothing for a sequence with sub-parameters, intermediate bytes or
    // controls inside: those are left to libvterm.
    static std::optional<TerminalControlSequence> parse(QByteArrayView sequence);

    bool hasParameter(int value) const;
};
