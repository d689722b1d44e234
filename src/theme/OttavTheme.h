#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

class OttavThemePalette;
class UserDefaults;

// One of the app's eight colour themes: what the user picks and what is
// stored, globally under "appearance.ideTheme" and per host. Stored and
// compared by its raw value; pickers list the themes in case order.
class OttavTheme
{
public:
    enum Case : quint8 {
        system,
        dracula,
        oneDark,
        nord,
        solarizedDark,
        solarizedLight,
        gruvboxDark,
        catppuccinMocha,
    };

    // The device's light or dark appearance, which only `system` follows.
    enum class ColorScheme : quint8 { light, dark };

    constexpr OttavTheme(Case c) : m_case(c) {}

    constexpr Case value() const { return m_case; }
    QString rawValue() const;
    // Stable identity for lists and pickers: the raw value.
    QString id() const { return rawValue(); }
    QString displayName() const;
    QString description() const;

    // The palette drawn for this theme in the given appearance. Only `system`
    // depends on the appearance; its two palettes are built once per run.
    OttavThemePalette palette(ColorScheme scheme) const;

    // The theme whose raw value equals `raw` exactly (case-sensitive).
    static std::optional<OttavTheme> fromRawValue(const QString &raw);
    static const QList<OttavTheme> &allCases();

    // The setting that holds the app-wide theme's raw value.
    static QString settingsKey();
    // The app-wide theme: `system` when the setting is missing or names no
    // theme.
    static OttavTheme fromSettings(const UserDefaults &defaults);

    friend constexpr bool operator==(OttavTheme a, OttavTheme b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(OttavTheme theme, size_t seed = 0)
{
    return qHash(theme.rawValue(), seed);
}
