#pragma once

#include "theme/OttavTheme.h"
#include "theme/OttavThemeColor.h"

#include <QList>
#include <QString>

// A theme resolved for one appearance: the ten colours of the app's chrome
// and terminals plus the sixteen ANSI colours of the terminal emulator.
struct OttavThemePalette
{
    // The theme's raw value, or "system-dark" / "system-light".
    QString id;
    bool isDark = true;
    OttavThemeColor background;
    OttavThemeColor surface;
    OttavThemeColor elevatedSurface;
    OttavThemeColor text;
    OttavThemeColor secondaryText;
    OttavThemeColor accent;
    OttavThemeColor terminalBackground;
    OttavThemeColor terminalForeground;
    OttavThemeColor terminalCursor;
    OttavThemeColor selection;
    // Exactly 16: black, red, green, yellow, blue, magenta, cyan, white, then
    // their bright forms.
    QList<OttavThemeColor> ansiColors;

    static constexpr qsizetype ansiColorCount = 16;

    // The two palettes of the `system` theme, built once per run (thread-safe)
    // and copied out. The dark one is also what a screen reads when no theme
    // was installed.
    static const OttavThemePalette &systemDark();
    static const OttavThemePalette &systemLight();
    static OttavThemePalette forTheme(OttavTheme theme, OttavTheme::ColorScheme scheme);

    friend bool operator==(const OttavThemePalette &, const OttavThemePalette &) = default;
};
