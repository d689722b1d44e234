/*
 * Builds theme palettes from constant tables: each theme's row of ten chrome and terminal colours
 * plus a reference to a sixteen-entry ANSI table, indexed by OttavTheme::Case. forTheme builds a
 * new palette per call for most themes; the `system` theme's dark and light palettes are built
 * once in function-local statics and copied out. The light system palette starts from the dark one
 * and swaps only the six chrome colours.
 */
#include "theme/OttavThemePalette.h"

#include <array>

namespace {

using Hex = quint32;
using AnsiTable = std::array<Hex, OttavThemePalette::ansiColorCount>;

// Chrome and terminal colours in field order: background, surface,
// elevatedSurface, text, secondaryText, accent, terminalBackground,
// terminalForeground, terminalCursor, selection.
using InterfaceRow = std::array<Hex, 10>;

// Each table holds normal then bright colours, ansiColorCount entries in all.
constexpr AnsiTable systemAnsi{0x000000, 0xC23621, 0x25BC24, 0xADAD27, 0x492EE1, 0xD338D3, 0x33BBC8, 0xCBCCCD,
                               0x818383, 0xFC391F, 0x31E722, 0xEAEC23, 0x5833FF, 0xF935F8, 0x14F0F0, 0xE9EBEB};
constexpr AnsiTable draculaAnsi{0x21222C, 0xFF5555, 0x50FA7B, 0xF1FA8C, 0xBD93F9, 0xFF79C6, 0x8BE9FD, 0xF8F8F2,
                                0x6272A4, 0xFF6E6E, 0x69FF94, 0xFFFFA5, 0xD6ACFF, 0xFF92DF, 0xA4FFFF, 0xFFFFFF};
constexpr AnsiTable oneDarkAnsi{0x1E2127, 0xE06C75, 0x98C379, 0xE5C07B, 0x61AFEF, 0xC678DD, 0x56B6C2, 0xABB2BF,
                                0x5C6370, 0xE06C75, 0x98C379, 0xE5C07B, 0x61AFEF, 0xC678DD, 0x56B6C2, 0xFFFFFF};
constexpr AnsiTable nordAnsi{0x3B4252, 0xBF616A, 0xA3BE8C, 0xEBCB8B, 0x81A1C1, 0xB48EAD, 0x88C0D0, 0xE5E9F0,
                             0x4C566A, 0xBF616A, 0xA3BE8C, 0xEBCB8B, 0x81A1C1, 0xB48EAD, 0x8FBCBB, 0xECEFF4};
// Shared by both Solarized rows, so the light and dark palettes get the same ANSI colours.
constexpr AnsiTable solarizedAnsi{0x073642, 0xDC322F, 0x859900, 0xB58900, 0x268BD2, 0xD33682, 0x2AA198, 0xEEE8D5,
                                  0x002B36, 0xCB4B16, 0x586E75, 0x657B83, 0x839496, 0x6C71C4, 0x93A1A1, 0xFDF6E3};
constexpr AnsiTable gruvboxDarkAnsi{0x282828, 0xCC241D, 0x98971A, 0xD79921, 0x458588, 0xB16286, 0x689D6A, 0xA89984,
                                    0x928374, 0xFB4934, 0xB8BB26, 0xFABD2F, 0x83A598, 0xD3869B, 0x8EC07C, 0xEBDBB2};
constexpr AnsiTable catppuccinMochaAnsi{0x45475A, 0xF38BA8, 0xA6E3A1, 0xF9E2AF, 0x89B4FA, 0xF5C2E7, 0x94E2D5, 0xBAC2DE,
                                        0x585B70, 0xF38BA8, 0xA6E3A1, 0xF9E2AF, 0x89B4FA, 0xF5C2E7, 0x94E2D5, 0xA6ADC8};

// Holds a reference rather than a copy; the tables have static storage, so it never dangles.
struct PaletteRow
{
    InterfaceRow colours;
    const AnsiTable &ansi;
};

// Indexed by OttavTheme::Case; the `system` row is the dark appearance.
const std::array<PaletteRow, 8> paletteRows{{
    {{0x0B0F14, 0x141A22, 0x1F2937, 0xF2F2F7, 0xA7B0BE, 0x0A84FF, 0x000000, 0xF2F2F7, 0x0A84FF, 0x1C4E80}, systemAnsi},
    {{0x282A36, 0x343746, 0x44475A, 0xF8F8F2, 0xBFBFD7, 0xBD93F9, 0x282A36, 0xF8F8F2, 0xF8F8F2, 0x44475A}, draculaAnsi},
    {{0x282C34, 0x21252B, 0x2C313A, 0xABB2BF, 0x7F848E, 0x61AFEF, 0x282C34, 0xABB2BF, 0x528BFF, 0x3E4451}, oneDarkAnsi},
    {{0x2E3440, 0x3B4252, 0x434C5E, 0xECEFF4, 0xD8DEE9, 0x88C0D0, 0x2E3440, 0xD8DEE9, 0x88C0D0, 0x434C5E}, nordAnsi},
    {{0x002B36, 0x073642, 0x0B3A42, 0xEEE8D5, 0x93A1A1, 0x268BD2, 0x002B36, 0x839496, 0x93A1A1, 0x0F4B5A}, solarizedAnsi},
    {{0xFDF6E3, 0xEEE8D5, 0xEDE3C3, 0x073642, 0x657B83, 0x268BD2, 0xFDF6E3, 0x657B83, 0x586E75, 0x9CC7E6}, solarizedAnsi},
    {{0x282828, 0x3C3836, 0x504945, 0xEBDBB2, 0xBDAE93, 0xFABD2F, 0x282828, 0xEBDBB2, 0xFABD2F, 0x504945}, gruvboxDarkAnsi},
    {{0x1E1E2E, 0x313244, 0x45475A, 0xCDD6F4, 0xA6ADC8, 0xCBA6F7, 0x1E1E2E, 0xCDD6F4, 0xF5E0DC, 0x45475A}, catppuccinMochaAnsi},
}};

// The light `system` palette changes only the six chrome colours; it keeps
// the black terminal and the ANSI colours of the dark one.
constexpr std::array<Hex, 6> systemLightChrome{0xF5F7FB, 0xFFFFFF, 0xEEF2F7, 0x111827, 0x6B7280, 0x007AFF};

// Reads exactly six values in chrome order; callers pass a full row's start or the six light
// chrome colours.
void setChrome(OttavThemePalette &palette, const Hex *colours)
{
    palette.background = {colours[0]};
    palette.surface = {colours[1]};
    palette.elevatedSurface = {colours[2]};
    palette.text = {colours[3]};
    palette.secondaryText = {colours[4]};
    palette.accent = {colours[5]};
}

// The ten row entries go to the fields in InterfaceRow order; the sixteen ANSI colours are
// appended after reserving room.
OttavThemePalette build(const QString &id, bool isDark, const PaletteRow &row)
{
    OttavThemePalette palette;
    palette.id = id;
    palette.isDark = isDark;
    setChrome(palette, row.colours.data());
    palette.terminalBackground = {row.colours[6]};
    palette.terminalForeground = {row.colours[7]};
    palette.terminalCursor = {row.colours[8]};
    palette.selection = {row.colours[9]};
    palette.ansiColors.reserve(OttavThemePalette::ansiColorCount);
    for (const Hex hex : row.ansi)
        palette.ansiColors.append(OttavThemeColor{hex});
    return palette;
}

} // namespace

// The static is initialised once even with concurrent callers, as C++ local statics are.
const OttavThemePalette &OttavThemePalette::systemDark()
{
    static const OttavThemePalette palette =
        build(QStringLiteral("system-dark"), true, paletteRows[OttavTheme::system]);
    return palette;
}

// Copying the dark palette keeps its terminal colours and ANSI table; only id, isDark and chrome
// change.
const OttavThemePalette &OttavThemePalette::systemLight()
{
    static const OttavThemePalette palette = [] {
        OttavThemePalette light = systemDark();
        light.id = QStringLiteral("system-light");
        light.isDark = false;
        setChrome(light, systemLightChrome.data());
        return light;
    }();
    return palette;
}

// Every theme but `system` ignores the scheme: forTheme(solarizedLight, dark) still gives id
// "solarizedLight" with isDark false. solarizedLight is the only theme besides `system` built as
// light.
OttavThemePalette OttavThemePalette::forTheme(OttavTheme theme, OttavTheme::ColorScheme scheme)
{
    if (theme == OttavTheme::system)
        return scheme == OttavTheme::ColorScheme::dark ? systemDark() : systemLight();
    return build(theme.rawValue(), theme != OttavTheme::solarizedLight, paletteRows[theme.value()]);
}
