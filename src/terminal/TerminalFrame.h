#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>

#include <vector>

// One frame of a terminal as both renderers draw it: coloured rectangles
// under the text, glyphs copied from the atlas, and coloured rectangles over
// the text (cursor outlines). Positions are in item coordinates; glyph
// sources are in atlas pixels.
struct TerminalFrame
{
    struct Fill
    {
        QRectF rect;
        QColor color;
    };
    struct Glyph
    {
        QRectF target;
        QRect source;
    };

    QColor background;
    std::vector<Fill> fills;
    std::vector<Glyph> glyphs;
    std::vector<Fill> overlays;
};
