/*
 * Gives each theme case its stored raw value, display name and description from a table indexed by
 * the case's number, and maps a stored raw value back to a case. fromSettings reads the app-wide
 * setting and falls back to `system`.
 */
#include "theme/OttavTheme.h"

#include "theme/OttavThemePalette.h"
#include "platform/UserDefaults.h"

#include <array>

namespace {

// The raw value is UTF-16 and read with fromUtf16; the other two texts are read as Latin-1.
struct ThemeTexts
{
    const char16_t *rawValue;
    const char *displayName;
    const char *description;
};

// In case order.
constexpr std::array<ThemeTexts, 8> themeTexts{{
    {u"system", "System / Classic", "Uses the OS light/dark setting with a classic black terminal."},
    {u"dracula", "Dracula", "Purple accent, high-contrast dark editor palette."},
    {u"oneDark", "One Dark", "Atom/VS Code-style neutral dark palette."},
    {u"nord", "Nord", "Cool arctic blues with soft contrast."},
    {u"solarizedDark", "Solarized Dark", "Low-glare dark palette with Solarized ANSI colors."},
    {u"solarizedLight", "Solarized Light", "Warm light IDE palette with Solarized ANSI colors."},
    {u"gruvboxDark", "Gruvbox Dark", "Retro warm dark palette."},
    {u"catppuccinMocha", "Catppuccin Mocha", "Pastel dark palette inspired by Catppuccin Mocha."},
}};

const ThemeTexts &textsOf(OttavTheme theme)
{
    // Relies on themeTexts following the Case enum exactly; a reordered enum or table mislabels
    // themes.
    return themeTexts[theme.value()];
}

} // namespace

QString OttavTheme::rawValue() const
{
    return QString::fromUtf16(textsOf(*this).rawValue);
}

QString OttavTheme::displayName() const
{
    return QString::fromLatin1(textsOf(*this).displayName);
}

QString OttavTheme::description() const
{
    return QString::fromLatin1(textsOf(*this).description);
}

OttavThemePalette OttavTheme::palette(ColorScheme scheme) const
{
    return OttavThemePalette::forTheme(*this, scheme);
}

std::optional<OttavTheme> OttavTheme::fromRawValue(const QString &raw)
{
    // An exact comparison against each of the eight raw values; "System" or a trailing space finds
    // nothing.
    for (const OttavTheme theme : allCases()) {
        if (theme.rawValue() == raw)
            return theme;
    }
    return std::nullopt;
}

const QList<OttavTheme> &OttavTheme::allCases()
{
    static const QList<OttavTheme> cases{system, dracula, oneDark, nord,
                                         solarizedDark, solarizedLight, gruvboxDark, catppuccinMocha};
    return cases;
}

QString OttavTheme::settingsKey()
{
    return QStringLiteral("appearance.ideTheme");
}

OttavTheme OttavTheme::fromSettings(const UserDefaults &defaults)
{
    const std::optional<QString> stored = defaults.string(settingsKey());
    // A missing setting and a stored value naming no theme both give `system`.
    return stored ? fromRawValue(*stored).value_or(system) : system;
}
