#pragma once

#include <QSize>

// One size and theme the tour runs at; the theme is chosen in Settings
// while the app runs, starting from the other one.
struct TourView
{
    const char *name;
    QSize size;
    const char *theme;
    const char *themeTitle;
    const char *startTheme;
};
