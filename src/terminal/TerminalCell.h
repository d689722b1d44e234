#pragma once

#include "terminal/TerminalColor.h"

#include <cstdint>

// One character cell, kept small (16 bytes) because the scrollback holds up
// to 25,000 lines of them. A wide character fills its own cell (width 2) and
// the one after it (width 0, a continuation without text).
struct TerminalCell
{
    enum Attribute : std::uint8_t {
        Bold = 1 << 0,
        Underline = 1 << 1,
        Italic = 1 << 2,
        Blink = 1 << 3,
        Reverse = 1 << 4,
        Strike = 1 << 5,
        // Concealed (SGR 8): the text is kept but not shown.
        Conceal = 1 << 6,
    };

    // The base code point; 0 for a cell nothing was written to.
    char32_t character = 0;
    std::uint8_t width = 1;
    std::uint8_t attributes = 0;
    // 1-based index into the line's combining sequences; 0 for none.
    std::uint16_t combiningIndex = 0;
    TerminalColor foreground;
    TerminalColor background;

    bool isContinuation() const { return width == 0; }
    bool has(Attribute attribute) const { return attributes & attribute; }

    friend bool operator==(const TerminalCell &, const TerminalCell &) = default;
};
