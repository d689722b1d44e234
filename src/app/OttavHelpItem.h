#pragma once

#include <QString>

// One entry of the help sheet; its texts are shown as written.
struct OttavHelpItem
{
    QString id;
    QString title;
    // A symbol name as OttavSymbol draws it.
    QString systemImage;
    QString detail;
};
