/*
 * Builds a terminal palette from a theme and turns cell colours into RGB values. The theme
 * supplies the default colours, the cursor, the selection and the first 16 table entries, and
 * fillExtendedColours computes entries 16 to 255.
 */
#include "terminal/TerminalPalette.h"

#include "theme/OttavThemePalette.h"

namespace {

// xterm's 6x6x6 colour cube (16-231) and 24-step grey ramp (232-255).
void fillExtendedColours(std::array<QRgb, 256> &table)
{
    // Each cube index is three base-6 digits, and each digit picks one of these levels; e.g. 196:
    // n = 180 gives digits 5, 0, 0, which yields qRgb(255, 0, 0).
    static constexpr int levels[] = {0, 95, 135, 175, 215, 255};
    for (int i = 16; i < 232; ++i) {
        const int n = i - 16;
        table[size_t(i)] = qRgb(levels[n / 36], levels[(n / 6) % 6], levels[n % 6]);
    }
    for (int i = 232; i < 256; ++i) {
        // The greys run from 8 at index 232 up to 238 at index 255, in steps of 10.
        const int grey = 8 + 10 * (i - 232);
        table[size_t(i)] = qRgb(grey, grey, grey);
    }
}

} // namespace

TerminalPalette::TerminalPalette()
    : TerminalPalette(fromTheme(OttavThemePalette::systemDark()))
{
}

TerminalPalette TerminalPalette::fromTheme(const OttavThemePalette &theme)
{
    // The private constructor leaves every table entry zero, so entries below 16 that the theme
    // does not supply stay zero.
    TerminalPalette palette(nullptr);
    palette.foreground = theme.terminalForeground.color().rgb();
    palette.background = theme.terminalBackground.color().rgb();
    palette.cursor = theme.terminalCursor.color().rgb();
    palette.cursorText = theme.terminalBackground.color().rgb();
    palette.selection = theme.selection.color();
    palette.selection.setAlphaF(theme.isDark ? 0.82f : 0.7f);
    for (qsizetype i = 0; i < theme.ansiColors.size() && i < 16; ++i)
        palette.indexed[size_t(i)] = theme.ansiColors[i].color().rgb();
    // Index 3 is read only after the ANSI loop, so the highlight takes the theme's own colour
    // there.
    palette.searchHighlight = QColor::fromRgb(palette.indexed[3]);
    palette.searchHighlight.setAlphaF(0.6f);
    fillExtendedColours(palette.indexed);
    return palette;
}

QRgb TerminalPalette::resolve(TerminalColor color, bool isForeground) const
{
    switch (color.kind) {
    case TerminalColor::Kind::Indexed:
        return indexed[color.index];
    case TerminalColor::Kind::Rgb:
        // For Rgb colours the index field carries the red component, as toVterm in the screen grid
        // also uses it.
        return qRgb(color.index, color.green, color.blue);
    case TerminalColor::Kind::Default:
        break;
    }
    // A default colour resolves by its role: the palette's foreground or its background.
    return isForeground ? foreground : background;
}
