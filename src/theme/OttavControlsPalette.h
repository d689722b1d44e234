#pragma once

#include "theme/OttavThemePalette.h"

class QObject;

// The colour roles that Qt Quick Controls draw their standard look from,
// taken from a theme palette: the accent is the tint, and the shades (light,
// mid, dark) come from the raised-control colour, so they lean light or dark
// with the palette; midlight leans toward the secondary text, so that an off
// switch's track shows on a white surface too.
namespace OttavControlsPalette {

// Sets every role on `owner`'s palette (a window, a control or a popup's
// item); an object without a palette is left alone.
void apply(QObject *owner, const OttavThemePalette &palette);

} // namespace OttavControlsPalette
