/*
 * Paints in three passes so each layer covers the one before: fills, then glyphs copied from the
 * atlas, then overlays.
 */
#include "terminal/TerminalFrame.h"

#include <QPainter>

void TerminalFrame::paint(QPainter &painter, const QImage &atlas) const
{
    for (const Fill &fill : fills)
        painter.fillRect(fill.rect, fill.color);
    for (const Glyph &glyph : glyphs)
        painter.drawImage(glyph.target, atlas, glyph.source);
    for (const Fill &fill : overlays)
        painter.fillRect(fill.rect, fill.color);
}
