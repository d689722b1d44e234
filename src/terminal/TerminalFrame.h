#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>

#include <vector>

class QPainter;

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

    // Draws the fills, glyphs and overlays (not the background) with glyphs
    // from `atlas`, the atlas image the frame was built against.
    void paint(QPainter &painter, const QImage &atlas) const;
};
