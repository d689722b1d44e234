/*
 * Paints box-drawing, block and diamond characters as rectangles and polygons sized from the cell,
 * not from a font glyph. handles() decides which single characters qualify, and draw() picks a
 * painter by code range: the diamond first, then the blocks, then the three diagonals, then every
 * other line character through a table of arm weights. Lines, blocks and shades are whole-pixel
 * fills. Only the diagonals and the diamond are antialiased, and each saves and restores the
 * painter so its hint, pen and brush do not reach the caller.
 */
#include "terminal/TerminalBoxDrawing.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>

namespace {

// The base that lineArms is indexed from; its 128 entries reach U+257F, just below firstBlock.
constexpr char16_t firstLine = 0x2500;
constexpr char16_t firstDiagonal = 0x2571;
constexpr char16_t lastDiagonal = 0x2573;
constexpr char16_t firstBlock = 0x2580;
constexpr char16_t lastBlock = 0x259F;
constexpr char16_t diamond = 0x25C6;

// The arms of U+2500 to U+257F other than the diagonals: left, up, right and
// down, each 0 (none), 1 (light), 2 (heavy) or 3 (double). Dashed lines are
// drawn solid and arcs as corners, as many terminals draw them.
constexpr std::array<const char *, 128> lineArms{{
    "1010", "2020", "0101", "0202", "1010", "2020", "0101", "0202", // 2500
    "1010", "2020", "0101", "0202", "0011", "0021", "0012", "0022", // 2508
    "1001", "2001", "1002", "2002", "0110", "0120", "0210", "0220", // 2510
    "1100", "2100", "1200", "2200", "0111", "0121", "0211", "0112", // 2518
    "0212", "0221", "0122", "0222", "1101", "2101", "1201", "1102", // 2520
    "1202", "2201", "2102", "2202", "1011", "2011", "1021", "2021", // 2528
    "1012", "2012", "1022", "2022", "1110", "2110", "1120", "2120", // 2530
    "1210", "2210", "1220", "2220", "1111", "2111", "1121", "2121", // 2538
    "1211", "1112", "1212", "2211", "1221", "2112", "1122", "2221", // 2540
    "2122", "2212", "1222", "2222", "1010", "2020", "0101", "0202", // 2548
    "3030", "0303", "0031", "0013", "0033", "3001", "1003", "3003", // 2550
    "0130", "0310", "0330", "3100", "1300", "3300", "0131", "0313", // 2558
    "0333", "3101", "1303", "3303", "3031", "1013", "3033", "3130", // 2560
    "1310", "3330", "3131", "1313", "3333", "0011", "1001", "1100", // 2568
    "0110", "0000", "0000", "0000", "1000", "0100", "0010", "0001", // 2570
    "2000", "0200", "0020", "0002", "1020", "0102", "2010", "0201", // 2578
}};

enum Arm { Left, Up, Right, Down };

// Upper left, upper right, lower left, lower right.
enum Quadrant { UpperLeft = 1, UpperRight = 2, LowerLeft = 4, LowerRight = 8 };
// Indexed by code - 0x2596, so its ten masks cover 0x2596 to 0x259F, the last codes drawBlock
// handles.
constexpr std::array<int, 10> quadrants{LowerLeft, LowerRight, UpperLeft, UpperLeft | LowerLeft | LowerRight,
                                        UpperLeft | LowerRight, UpperLeft | UpperRight | LowerLeft,
                                        UpperLeft | UpperRight | LowerRight, UpperRight, UpperRight | LowerLeft,
                                        UpperRight | LowerLeft | LowerRight};

// Rounds length * count / 8 to the nearest pixel: length 17 and count 3 give (51 + 4) / 8 = 6 for
// 6.375.
int eighths(int length, int count)
{
    return (length * count + 4) / 8;
}

// The shades (U+2591 to U+2593) as xterm draws them: a quarter, half or
// three quarters of the pixels set, the half a checkerboard, counted from
// the cell's corner so that neighbours of an even width join.
bool isShadePixelSet(char16_t code, int x, int y)
{
    // x and y count from the cell's corner, not from the screen. The default case serves 0x2593,
    // the only other code drawShade is given.
    switch (code) {
    case 0x2591:
        return x % 2 == 0 && y % 2 == 0;
    case 0x2592:
        return (x + y) % 2 == 0;
    default:
        return x % 2 == 0 || y % 2 == 0;
    }
}

} // namespace

bool TerminalBoxDrawing::handles(const QString &text)
{
    // Only one UTF-16 unit qualifies, so a character with a combining mark or a surrogate pair
    // goes to the font.
    if (text.size() != 1)
        return false;
    const char16_t code = text.front().unicode();
    return (code >= firstLine && code <= lastBlock) || code == diamond;
}

void TerminalBoxDrawing::draw(QPainter &painter, const QRect &cell, const QString &text, const QColor &color, int lineWidth)
{
    // Expects text that handles() accepted: it reads the first character without checking that
    // there is one.
    const char16_t code = text.front().unicode();
    // The diamond is tested first because its code is also above firstBlock and would otherwise
    // reach drawBlock.
    if (code == diamond)
        drawDiamond(painter, cell, color);
    else if (code >= firstBlock)
        drawBlock(painter, cell, code, color);
    else if (code >= firstDiagonal && code <= lastDiagonal)
        drawDiagonals(painter, cell, code, color, lineWidth);
    else
        drawLines(painter, cell, code, color, lineWidth);
}

// Each arm runs from its edge across the centre, as wide as the heaviest
// arm, so that corners and crossings close. A double arm is two light
// strokes with a light stroke's gap between them.
void TerminalBoxDrawing::drawLines(QPainter &painter, const QRect &cell, char16_t code, const QColor &color, int lineWidth)
{
    // The index runs from 0 to 0x7F. The diagonals' entries are "0000" and are never used here,
    // because draw() sends those codes to drawDiagonals.
    const char *arms = lineArms.at(code - firstLine);
    // A lineWidth of zero or less still draws one-pixel strokes.
    const int light = std::max(1, lineWidth);
    const auto thickness = [light](char weight) {
        switch (weight) {
        case '1': return light;
        case '2': return light * 2;
        case '3': return light * 3;
        default: return 0;
        }
    };
    int widest = 0;
    for (int arm = Left; arm <= Down; ++arm)
        widest = std::max(widest, thickness(arms[arm]));
    // The centre square's corner: a 9-pixel cell with widest 2 gives (9 - 2) / 2 = 3, so the
    // square covers columns 3 and 4 of the cell.
    const int centreX = cell.x() + (cell.width() - widest) / 2;
    const int centreY = cell.y() + (cell.height() - widest) / 2;

    for (int arm = Left; arm <= Down; ++arm) {
        const int width = thickness(arms[arm]);
        if (width == 0)
            continue;
        const bool horizontal = arm == Left || arm == Right;
        // The stroke's offset within the centre square.
        const int inset = (widest - width) / 2;
        QRect stroke;
        switch (arm) {
        // Each stroke goes from its edge to the far side of the centre square, so arms that meet
        // overlap there and leave no notch at a corner.
        case Left: stroke = QRect(cell.x(), centreY + inset, centreX + widest - cell.x(), width); break;
        case Right: stroke = QRect(centreX, centreY + inset, cell.right() + 1 - centreX, width); break;
        case Up: stroke = QRect(centreX + inset, cell.y(), width, centreY + widest - cell.y()); break;
        case Down: stroke = QRect(centreX + inset, centreY, width, cell.bottom() + 1 - centreY); break;
        }
        // A double arm's band is three light widths. It is drawn as its two outer light strokes,
        // which leaves a light-wide gap in the middle.
        if (arms[arm] != '3') {
            painter.fillRect(stroke, color);
            continue;
        }
        if (horizontal) {
            painter.fillRect(stroke.x(), stroke.y(), stroke.width(), light, color);
            painter.fillRect(stroke.x(), stroke.bottom() + 1 - light, stroke.width(), light, color);
        } else {
            painter.fillRect(stroke.x(), stroke.y(), light, stroke.height(), color);
            painter.fillRect(stroke.right() + 1 - light, stroke.y(), light, stroke.height(), color);
        }
    }
}

void TerminalBoxDrawing::drawDiagonals(QPainter &painter, const QRect &cell, char16_t code, const QColor &color, int lineWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // FlatCap keeps the ends at the cell's corners instead of spilling half a pen width into the
    // neighbours.
    painter.setPen(QPen(color, std::max(1, lineWidth), Qt::SolidLine, Qt::FlatCap));
    const QRectF box(cell);
    // 0x2571 draws only the rising line and 0x2572 only the falling one. 0x2573 fails both tests
    // and so draws both, which makes a cross.
    if (code != 0x2572)
        painter.drawLine(box.topRight(), box.bottomLeft());
    if (code != 0x2571)
        painter.drawLine(box.topLeft(), box.bottomRight());
    painter.restore();
}

// Corners at the middle of the cell's four edges, so that a row of them
// touches tip to tip.
void TerminalBoxDrawing::drawDiamond(QPainter &painter, const QRect &cell, const QColor &color)
{
    // QRectF's right and bottom are x + width and y + height, one past QRect's, so the tips reach
    // the neighbouring cells' edges.
    const QRectF box(cell);
    const QPolygonF corners{{
        QPointF(box.left(), box.center().y()),
        QPointF(box.center().x(), box.top()),
        QPointF(box.right(), box.center().y()),
        QPointF(box.center().x(), box.bottom()),
    }};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(corners);
    painter.restore();
}

void TerminalBoxDrawing::drawShade(QPainter &painter, const QRect &cell, char16_t code, const QColor &color)
{
    // One fillRect per set pixel, so the cost grows with the cell's area.
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            if (isShadePixelSet(code, x, y))
                painter.fillRect(cell.x() + x, cell.y() + y, 1, 1, color);
        }
    }
}

void TerminalBoxDrawing::drawBlock(QPainter &painter, const QRect &cell, char16_t code, const QColor &color)
{
    const int w = cell.width();
    const int h = cell.height();
    const int halfW = w / 2;
    const int halfH = h / 2;
    // halfH rounds down, so in an odd-height cell the upper half is the smaller one.
    if (code == 0x2580) {
        painter.fillRect(cell.x(), cell.y(), w, halfH, color);
    } else if (code <= 0x2588) {
        const int height = eighths(h, code - 0x2580);
        painter.fillRect(cell.x(), cell.y() + h - height, w, height, color);
    } else if (code <= 0x258F) {
        // 0x2589 to 0x258F fill 0x2590 - code eighths from the left: 7 for 0x2589, down to 1 for
        // 0x258F.
        painter.fillRect(cell.x(), cell.y(), eighths(w, 0x2590 - code), h, color);
    } else if (code == 0x2590) {
        // w - halfW takes the odd pixel, so this right half and 0x258C's left half together cover
        // an odd-width cell.
        painter.fillRect(cell.x() + halfW, cell.y(), w - halfW, h, color);
    } else if (code <= 0x2593) {
        drawShade(painter, cell, code, color);
    } else if (code == 0x2594) {
        painter.fillRect(cell.x(), cell.y(), w, eighths(h, 1), color);
    } else if (code == 0x2595) {
        const int width = eighths(w, 1);
        painter.fillRect(cell.x() + w - width, cell.y(), width, h, color);
    } else {
        // The right and lower quadrants use w - halfW and h - halfH, so the four quadrants tile an
        // odd-sized cell with no gap.
        const int mask = quadrants.at(code - 0x2596);
        if (mask & UpperLeft)
            painter.fillRect(cell.x(), cell.y(), halfW, halfH, color);
        if (mask & UpperRight)
            painter.fillRect(cell.x() + halfW, cell.y(), w - halfW, halfH, color);
        if (mask & LowerLeft)
            painter.fillRect(cell.x(), cell.y() + halfH, halfW, h - halfH, color);
        if (mask & LowerRight)
            painter.fillRect(cell.x() + halfW, cell.y() + halfH, w - halfW, h - halfH, color);
    }
}
