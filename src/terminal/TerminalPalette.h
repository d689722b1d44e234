#pragma once

#include "terminal/TerminalColor.h"

#include <QColor>
#include <QRgb>

#include <array>
#include <cstddef>

struct OttavThemePalette;

// The colours a terminal is drawn with, taken from a theme palette: the
// default text and background, the cursor, the selection, and the 256-colour
// table whose first 16 entries are the theme's ANSI colours (the rest are
// xterm's colour cube and grey ramp).
struct TerminalPalette
{
    QRgb foreground = qRgb(0xF2, 0xF2, 0xF7);
    QRgb background = qRgb(0, 0, 0);
    QRgb cursor = qRgb(0x0A, 0x84, 0xFF);
    // Text under a block cursor.
    QRgb cursorText = qRgb(0, 0, 0);
    // Laid over selected cells; translucent.
    QColor selection = QColor(0x1C, 0x4E, 0x80, 209);
    // Laid over the current search match; translucent.
    QColor searchHighlight = QColor(0xAD, 0xAD, 0x27, 150);
    std::array<QRgb, 256> indexed{};

    // The system dark theme's colours.
    TerminalPalette();
    // Selection opacity 0.82 on dark palettes and 0.7 on light ones; the
    // search highlight uses the theme's yellow.
    static TerminalPalette fromTheme(const OttavThemePalette &theme);

    QRgb resolve(TerminalColor color, bool isForeground) const;

    friend bool operator==(const TerminalPalette &, const TerminalPalette &) = default;

private:
    // Leaves the colour table empty for fromTheme to fill.
    explicit TerminalPalette(std::nullptr_t) {}
};
