/*
 * Rasterises glyphs once into a single image and hands out their rectangles in it. measure() sizes
 * a cell from the font, using a probe image of device resolution, and the constructor sizes the
 * image to eight cell rows. On a miss, glyph() finds a free slot, filling rows left to right and
 * top to bottom, draws the key into it and bumps the revision. When the rows run out, the image
 * doubles in height up to maximumHeight; past that it is wiped and started over, and the reset
 * count is bumped so that callers rebuild their frames.
 */
#include "terminal/TerminalGlyphAtlas.h"

#include "terminal/TerminalBoxDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// Slots fill rows of this many pixels; startOver widens the image when two cells would not fit.
constexpr int atlasWidth = 1024;
constexpr double inchesPerMeter = 39.3700787;

// An image on which point sizes come out in device pixels: the screen's
// resolution times its pixel ratio.
QImage deviceImage(int width, int height, qreal logicalDpi, qreal devicePixelRatio)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // For example, 96 dpi at pixel ratio 2 gives lround(192 * 39.37) = 7559 dots per meter, so
    // fonts in points render in device pixels.
    const int dotsPerMeter = int(std::lround(logicalDpi * devicePixelRatio * inchesPerMeter));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TerminalGlyphAtlas::Metrics TerminalGlyphAtlas::measure(const QFont &font, qreal logicalDpi, qreal devicePixelRatio)
{
    const QImage probe = deviceImage(1, 1, logicalDpi, devicePixelRatio);
    const QFontMetricsF metrics(font, &probe);
    Metrics result;
    // The advance of 'M', rounded up and never below 1, gives every column the same width.
    result.cellWidth = std::max(1, int(std::ceil(metrics.horizontalAdvance(u'M'))));
    result.cellHeight = std::max(1, int(std::ceil(metrics.lineSpacing())));
    // Adding half the leading to the ascent centres the glyphs within the full line spacing.
    result.ascent = int(std::lround(metrics.ascent() + metrics.leading() / 2));
    result.lineWidth = std::max(1, int(std::lround(metrics.lineWidth())));
    // At least 1, so an underline always sits below the baseline.
    result.underlineOffset = std::max(1, int(std::lround(metrics.underlinePos())));
    result.strikeOffset = int(std::lround(metrics.strikeOutPos()));
    return result;
}

std::shared_ptr<TerminalGlyphAtlas> TerminalGlyphAtlas::shared(const QFont &font, qreal logicalDpi,
                                                              qreal devicePixelRatio)
{
    using Key = std::tuple<QString, qreal, qreal, QThread *>;
    // The map holds weak pointers, so an atlas lives only while some terminal holds it. The mutex
    // guards the map across render threads, and the thread in the key gives each thread its own
    // atlas.
    static std::mutex mutex;
    static std::map<Key, std::weak_ptr<TerminalGlyphAtlas>> atlases;
    const std::lock_guard lock(mutex);
    // Pruning on every call drops the keys of fonts that no terminal uses any more.
    std::erase_if(atlases, [](const auto &entry) { return entry.second.expired(); });
    std::weak_ptr<TerminalGlyphAtlas> &entry =
        atlases[Key(font.key(), logicalDpi, devicePixelRatio, QThread::currentThread())];
    // Null for a new key or for an atlas that has been released.
    std::shared_ptr<TerminalGlyphAtlas> atlas = entry.lock();
    if (!atlas) {
        atlas = std::make_shared<TerminalGlyphAtlas>(font, logicalDpi, devicePixelRatio);
        entry = atlas;
    }
    return atlas;
}

TerminalGlyphAtlas::TerminalGlyphAtlas(const QFont &font, qreal logicalDpi, qreal devicePixelRatio)
    : m_font(font)
    , m_logicalDpi(logicalDpi)
    , m_devicePixelRatio(devicePixelRatio)
    , m_metrics(measure(font, logicalDpi, devicePixelRatio))
{
    // For example, a 17-pixel cell gives a 136-pixel image, which grows by doubling as needed.
    startOver(m_metrics.cellHeight * 8);
}

bool TerminalGlyphAtlas::draws(const QFont &font, qreal logicalDpi, qreal devicePixelRatio) const
{
    return m_font == font && m_logicalDpi == logicalDpi && m_devicePixelRatio == devicePixelRatio;
}

void TerminalGlyphAtlas::startOver(int height)
{
    // At least two cells wide, so a wide glyph always fits in a row. Clearing the slots
    // invalidates every rectangle returned so far.
    m_image = deviceImage(std::max(atlasWidth, m_metrics.cellWidth * 2), height, m_logicalDpi, m_devicePixelRatio);
    m_slots.clear();
    m_next = {};
    ++m_revision;
}

QRect TerminalGlyphAtlas::glyph(const QString &text, QRgb color, quint8 style, int cellSpan)
{
    // The span is clamped to 1..2, so a span of 0 is drawn as one cell and a span of 3 as two.
    const Key key{text, color, style, quint8(std::clamp(cellSpan, 1, 2))};
    if (const auto found = m_slots.constFind(key); found != m_slots.cend())
        return *found;
    const QRect slot = allocate(m_metrics.cellWidth * key.span);
    draw(slot, key);
    m_slots.insert(key, slot);
    // The image changed, so a copy on the graphics card must be refreshed.
    ++m_revision;
    return slot;
}

QRect TerminalGlyphAtlas::allocate(int width)
{
    // When a slot does not fit in the rest of the row, it starts the next row.
    if (m_next.x() + width > m_image.width())
        m_next = {0, m_next.y() + m_metrics.cellHeight};
    if (m_next.y() + m_metrics.cellHeight > m_image.height()) {
        // From 136 the height goes 272, 544, 1088, 2176; the next doubling would reach 4352, above
        // 4096, so the atlas resets and keeps 2176. Growth copies the old image to the origin, so
        // existing slots stay valid.
        const int grown = m_image.height() * 2;
        if (grown <= maximumHeight) {
            QImage larger = deviceImage(m_image.width(), grown, m_logicalDpi, m_devicePixelRatio);
            QPainter(&larger).drawImage(0, 0, m_image);
            m_image = std::move(larger);
        } else {
            ++m_resets;
            startOver(m_image.height());
        }
    }
    const QRect slot(m_next, QSize(width, m_metrics.cellHeight));
    m_next.rx() += width;
    return slot;
}

void TerminalGlyphAtlas::draw(const QRect &slot, const Key &key)
{
    QPainter painter(&m_image);
    // Source mode makes the fill replace the pixels instead of blending with them, so the slot
    // starts empty. SourceOver is then restored so that strokes blend.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(slot, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The clip keeps overhanging strokes, such as italics, out of neighbouring slots.
    painter.setClipRect(slot);
    const int baseline = slot.y() + m_metrics.ascent;
    // Characters that TerminalBoxDrawing handles are drawn by it at the line width rather than
    // from the font.
    if (TerminalBoxDrawing::handles(key.text))
        TerminalBoxDrawing::draw(painter, slot, key.text, QColor::fromRgb(key.color), m_metrics.lineWidth);
    else
        drawText(painter, slot, baseline, key);
    if (key.style & Underline)
        painter.fillRect(slot.x(), baseline + m_metrics.underlineOffset, slot.width(), m_metrics.lineWidth, QColor::fromRgb(key.color));
    if (key.style & Strike)
        painter.fillRect(slot.x(), baseline - m_metrics.strikeOffset, slot.width(), m_metrics.lineWidth, QColor::fromRgb(key.color));
}

// Characters the font lacks come from fallback fonts (emoji, symbols), whose
// advances need not match the cell: one wider than its cells is scaled down
// around its baseline to fit them.
void TerminalGlyphAtlas::drawText(QPainter &painter, const QRect &slot, int baseline, const Key &key)
{
    QFont font = m_font;
    font.setBold(key.style & Bold);
    font.setItalic(key.style & Italic);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(key.color));
    // Measured on the atlas image, so the advance is in the same device pixels as the slot.
    const qreal advance = QFontMetricsF(font, &m_image).horizontalAdvance(key.text);
    painter.save();
    painter.translate(slot.x(), baseline);
    // The scale applies after the translate, so the glyph shrinks around the start of its
    // baseline. For example, an advance of 25 in a 20-pixel slot scales by 0.8.
    if (advance > slot.width()) {
        const qreal factor = slot.width() / advance;
        painter.scale(factor, factor);
    }
    painter.drawText(QPointF(0, 0), key.text);
    painter.restore();
}
