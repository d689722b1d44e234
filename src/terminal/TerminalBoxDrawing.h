#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

// Box-drawing and block characters (U+2500 to U+259F) and the line-drawing
// set's diamond (U+25C6) drawn from the cell's own geometry instead of the
// font: a font's glyphs rarely fill the cell to its edges at every size,
// which leaves gaps in tmux borders, mc frames and htop bars, and draws the
// diamond as a dot. Lines sit at the same place in every cell, so
// neighbours join.
class TerminalBoxDrawing
{
public:
    // Whether `text` is one character that draw() paints.
    static bool handles(const QString &text);
    // Paints `text` filling `cell` (device pixels); `lineWidth` is the
    // font's light stroke.
    static void draw(QPainter &painter, const QRect &cell, const QString &text, const QColor &color, int lineWidth);

private:
    static void drawLines(QPainter &painter, const QRect &cell, char16_t code, const QColor &color, int lineWidth);
    static void drawDiagonals(QPainter &painter, const QRect &cell, char16_t code, const QColor &color, int lineWidth);
    static void drawBlock(QPainter &painter, const QRect &cell, char16_t code, const QColor &color);
    static void drawShade(QPainter &painter, const QRect &cell, char16_t code, const QColor &color);
    static void drawDiamond(QPainter &painter, const QRect &cell, const QColor &color);
};
