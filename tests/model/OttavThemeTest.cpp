/*
 * Tests the theme list, how a raw or stored setting becomes a theme, and the colour palettes each
 * theme yields for a light or dark appearance. A theme is built from an OttavTheme case or decoded
 * from its raw string, then asked for a palette per ColorScheme. That palette is compared field by
 * field, turned into a TerminalPalette, or checked for selection contrast. OttavThemeColor holds a
 * hex value and converts it to a QColor or to a QRgba64 with 16 bits per channel.
 */
#include "theme/OttavTheme.h"
#include "theme/OttavThemeCatalog.h"
#include "theme/OttavThemePalette.h"
#include "terminal/TerminalPalette.h"
#include "support/ScopedUserDefaults.h"

#include <QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using Scheme = OttavTheme::ColorScheme;

TEST(OttavTheme, RawValuesDecodeExactly)
{
    EXPECT_EQ(OttavTheme::fromRawValue(QStringLiteral("dracula")), OttavTheme(OttavTheme::dracula));
    EXPECT_EQ(OttavTheme::fromRawValue(QStringLiteral("solarizedLight")), OttavTheme(OttavTheme::solarizedLight));
    // Matching is exact: wrong case, a leading space, an empty string and palette ids such as
    // "system-dark" all decode to nothing.
    for (const auto *raw : {"Dracula", "", "DRACULA", " dracula", "system-dark", "solarized"})
        EXPECT_FALSE(OttavTheme::fromRawValue(QString::fromLatin1(raw)).has_value()) << raw;
}

TEST(OttavTheme, ListsTheEightThemesInOrder)
{
    QStringList ids;
    // Each theme's raw value must decode back to the same theme, which keeps the list and the
    // decoder in step.
    for (const OttavTheme theme : OttavTheme::allCases()) {
        ids << theme.id();
        EXPECT_EQ(OttavTheme::fromRawValue(theme.rawValue()), theme);
        EXPECT_FALSE(theme.displayName().isEmpty());
    }
    EXPECT_EQ(ids, (QStringList{u"system"_qs, u"dracula"_qs, u"oneDark"_qs, u"nord"_qs, u"solarizedDark"_qs,
                                u"solarizedLight"_qs, u"gruvboxDark"_qs, u"catppuccinMocha"_qs}));
    EXPECT_EQ(OttavTheme(OttavTheme::system).displayName(), u"System / Classic"_qs);
    EXPECT_EQ(OttavTheme(OttavTheme::oneDark).description(), u"Atom/VS Code-style neutral dark palette."_qs);
    // A theme hashes the same as its id string.
    EXPECT_EQ(qHash(OttavTheme(OttavTheme::nord)), qHash(u"nord"_qs));
}

TEST(OttavTheme, AppWideSettingFallsBackToSystem)
{
    ScopedUserDefaults defaults;
    // With nothing stored under the key, the setting gives system.
    EXPECT_EQ(OttavTheme::fromSettings(*defaults), OttavTheme::system);
    // Only a stored string equal to a raw value selects that theme. A display name, an empty
    // string, a boolean or a number falls back to system rather than failing.
    const std::pair<QJsonValue, OttavTheme::Case> rows[] = {
        {u"gruvboxDark"_qs, OttavTheme::gruvboxDark},
        {u"Gruvbox Dark"_qs, OttavTheme::system},
        {u""_qs, OttavTheme::system},
        {true, OttavTheme::system},
        {7, OttavTheme::system},
    };
    for (const auto &[stored, expected] : rows) {
        defaults->set(u"appearance.ideTheme"_qs, stored);
        EXPECT_EQ(OttavTheme::fromSettings(*defaults), expected) << stored.toVariant().toString().toStdString();
    }
}

TEST(OttavThemeCatalog, PickerRowsAndStoredDescription)
{
    const OttavThemeCatalog catalog;
    const QVariantList themes = catalog.themes();
    // Index 5 is the sixth entry in the order checked above, the one light named theme.
    ASSERT_EQ(themes.size(), 8);
    const QVariantMap fifth = themes[5].toMap();
    EXPECT_EQ(fifth[u"rawValue"_qs], u"solarizedLight"_qs);
    EXPECT_EQ(fifth[u"displayName"_qs], u"Solarized Light"_qs);
    EXPECT_EQ(catalog.descriptionFor(u"nord"_qs), u"Cool arctic blues with soft contrast."_qs);
    // A raw value that matches no theme, here because of its capital letter, gets a general
    // description instead of an empty one.
    EXPECT_EQ(catalog.descriptionFor(u"Nord"_qs), u"Theme applies to app chrome and terminal colours."_qs);
}

TEST(OttavThemePalette, SystemFollowsTheAppearance)
{
    const OttavThemePalette dark = OttavTheme(OttavTheme::system).palette(Scheme::dark);
    const OttavThemePalette light = OttavTheme(OttavTheme::system).palette(Scheme::light);
    EXPECT_EQ(dark.id, u"system-dark"_qs);
    EXPECT_TRUE(dark.isDark);
    EXPECT_EQ(dark.background.hex, 0x0B0F14u);
    EXPECT_EQ(light.id, u"system-light"_qs);
    EXPECT_FALSE(light.isDark);
    EXPECT_EQ(light.background.hex, 0xF5F7FBu);
    EXPECT_EQ(light.accent.hex, 0x007AFFu);

    // A black terminal in both appearances, with the same ANSI colours; only
    // the id, the flag and the six chrome colours differ.
    OttavThemePalette lightAsDark = light;
    // Copying the id, the flag and the six chrome colours from dark onto light must make the two
    // equal. That shows every other field, terminal and ANSI colours included, is shared by both
    // appearances.
    lightAsDark.id = dark.id;
    lightAsDark.isDark = true;
    lightAsDark.background = dark.background;
    lightAsDark.surface = dark.surface;
    lightAsDark.elevatedSurface = dark.elevatedSurface;
    lightAsDark.text = dark.text;
    lightAsDark.secondaryText = dark.secondaryText;
    lightAsDark.accent = dark.accent;
    EXPECT_EQ(lightAsDark, dark);
    EXPECT_EQ(light.terminalBackground.hex, 0x000000u);
    EXPECT_EQ(light.terminalForeground.hex, 0xF2F2F7u);
    // The surfaces really do differ, so the copying above is not vacuous.
    EXPECT_NE(light.surface, dark.surface);
}

TEST(OttavThemePalette, NamedThemesIgnoreTheAppearance)
{
    for (const OttavTheme theme : OttavTheme::allCases()) {
        const OttavThemePalette palette = theme.palette(Scheme::dark);
        // Every palette, system's included, carries sixteen ANSI colours, which later tests index
        // up to 15.
        EXPECT_EQ(palette.ansiColors.size(), 16) << palette.id.toStdString();
        // The system theme is skipped from here on because its palette depends on the appearance.
        if (theme == OttavTheme::system)
            continue;
        EXPECT_EQ(palette, theme.palette(Scheme::light)) << palette.id.toStdString();
        EXPECT_EQ(palette.id, theme.rawValue());
        // Every named theme is dark except the light one.
        EXPECT_EQ(palette.isDark, theme != OttavTheme::solarizedLight);
    }
}

TEST(OttavThemePalette, ColoursMatchTheTables)
{
    struct Row
    {
        OttavTheme::Case theme;
        quint32 background, secondaryText, accent, terminalForeground, terminalCursor, selection;
        quint32 ansi0, ansi8, ansi14, ansi15;
    };
    const Row rows[] = {
        {OttavTheme::dracula, 0x282A36, 0xBFBFD7, 0xBD93F9, 0xF8F8F2, 0xF8F8F2, 0x44475A, 0x21222C, 0x6272A4, 0xA4FFFF, 0xFFFFFF},
        {OttavTheme::oneDark, 0x282C34, 0x7F848E, 0x61AFEF, 0xABB2BF, 0x528BFF, 0x3E4451, 0x1E2127, 0x5C6370, 0x56B6C2, 0xFFFFFF},
        {OttavTheme::nord, 0x2E3440, 0xD8DEE9, 0x88C0D0, 0xD8DEE9, 0x88C0D0, 0x434C5E, 0x3B4252, 0x4C566A, 0x8FBCBB, 0xECEFF4},
        {OttavTheme::solarizedLight, 0xFDF6E3, 0x657B83, 0x268BD2, 0x657B83, 0x586E75, 0x9CC7E6, 0x073642, 0x002B36, 0x93A1A1, 0xFDF6E3},
        {OttavTheme::gruvboxDark, 0x282828, 0xBDAE93, 0xFABD2F, 0xEBDBB2, 0xFABD2F, 0x504945, 0x282828, 0x928374, 0x8EC07C, 0xEBDBB2},
        {OttavTheme::catppuccinMocha, 0x1E1E2E, 0xA6ADC8, 0xCBA6F7, 0xCDD6F4, 0xF5E0DC, 0x45475A, 0x45475A, 0x585B70, 0x94E2D5, 0xA6ADC8},
    };
    // Each row checks a sample of fields for one named theme against the dark scheme, which the
    // test above shows equals the light one.
    for (const Row &row : rows) {
        const OttavThemePalette p = OttavTheme(row.theme).palette(Scheme::dark);
        SCOPED_TRACE(p.id.toStdString());
        EXPECT_EQ(p.background.hex, row.background);
        EXPECT_EQ(p.secondaryText.hex, row.secondaryText);
        EXPECT_EQ(p.accent.hex, row.accent);
        EXPECT_EQ(p.terminalForeground.hex, row.terminalForeground);
        EXPECT_EQ(p.terminalCursor.hex, row.terminalCursor);
        EXPECT_EQ(p.selection.hex, row.selection);
        EXPECT_EQ(p.ansiColors[0].hex, row.ansi0);
        EXPECT_EQ(p.ansiColors[8].hex, row.ansi8);
        EXPECT_EQ(p.ansiColors[14].hex, row.ansi14);
        EXPECT_EQ(p.ansiColors[15].hex, row.ansi15);
    }
    // The dark and light variants compared here share one ANSI table.
    EXPECT_EQ(OttavTheme(OttavTheme::solarizedDark).palette(Scheme::dark).ansiColors,
              OttavTheme(OttavTheme::solarizedLight).palette(Scheme::dark).ansiColors);
    EXPECT_EQ(OttavTheme(OttavTheme::system).palette(Scheme::dark).ansiColors[4].hex, 0x492EE1u);
}

// A mouse selection must show on the terminal of every theme: WCAG's
// contrast ratio of the selection, as the terminal lays it over its
// background, against that background.
TEST(OttavThemePalette, TheSelectionStandsOutOnEveryTerminal)
{
    const auto luminance = [](QColor colour) {
        // Each channel, from 0 to 1, is made linear before weighting: values up to 0.03928 are
        // divided by 12.92, and larger ones are shifted, scaled and raised to the power 2.4.
        const auto linear = [](float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * linear(colour.redF()) + 0.7152f * linear(colour.greenF()) + 0.0722f * linear(colour.blueF());
    };
    for (const OttavTheme &theme : OttavTheme::allCases()) {
        for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
            const TerminalPalette terminal = TerminalPalette::fromTheme(theme.palette(scheme));
            SCOPED_TRACE(theme.palette(scheme).id.toStdString());
            const QColor background = QColor::fromRgb(terminal.background);
            const float alpha = terminal.selection.alphaF();
            // The selection is composited over the background using its own alpha. Alpha 1 shows
            // the selection colour alone, alpha 0 shows only the background, and 0.5 gives an even
            // mix per channel.
            const QColor selected = QColor::fromRgbF(terminal.selection.redF() * alpha + background.redF() * (1 - alpha),
                                                     terminal.selection.greenF() * alpha + background.greenF() * (1 - alpha),
                                                     terminal.selection.blueF() * alpha + background.blueF() * (1 - alpha));
            const float lighter = std::max(luminance(selected), luminance(background));
            const float darker = std::min(luminance(selected), luminance(background));
            // The ratio of the lighter to the darker luminance, each plus 0.05, runs from 1 for
            // identical colours to 21 for white against black; 1.3 is the least accepted here.
            EXPECT_GE((lighter + 0.05f) / (darker + 0.05f), 1.3f);
        }
    }
}

TEST(OttavThemeColor, ConvertsToScreenAndTerminalColours)
{
    const OttavThemeColor colour{0x80FF00};
    const QRgba64 terminal = colour.terminalColor();
    // Each 8-bit channel is widened by multiplying by 257, so 0x80 becomes 128 × 257 = 32896 and
    // 0xFF becomes 65535.
    EXPECT_EQ(terminal.red(), 32896);
    EXPECT_EQ(terminal.green(), 65535);
    EXPECT_EQ(terminal.blue(), 0);
    EXPECT_EQ(colour.color(), QColor(0x80, 0xFF, 0x00));
    // The hex value holds no alpha, so the colour is fully opaque.
    EXPECT_EQ(colour.color().alpha(), 255);
    EXPECT_EQ(OttavThemeColor{0x0A84FF}.color().name(), u"#0a84ff"_qs);
}
