#pragma once

#include <cstdint>

// The colour of a cell as the program asked for it: the terminal's default,
// an entry of the 256-colour palette, or a direct RGB value. Palette colours
// are resolved only when drawing, so a theme change recolours old text too.
struct TerminalColor
{
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };

    Kind kind = Kind::Default;
    // The palette index for Indexed; the red channel for Rgb.
    std::uint8_t index = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    static constexpr TerminalColor indexed(std::uint8_t i) { return {Kind::Indexed, i, 0, 0}; }
    static constexpr TerminalColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::Rgb, r, g, b}; }

    friend constexpr bool operator==(TerminalColor, TerminalColor) = default;
};
