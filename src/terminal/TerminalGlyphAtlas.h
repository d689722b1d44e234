#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <memory>

class QPainter;

// The glyph cache both renderers draw from: each distinct character, colour
// and style is rasterised once, at device resolution, into a cell-sized slot
// of one image. Frames then only copy slots (the raster renderer) or point
// textured quads at them (the GPU renderer).
//
// Terminals of one font on one screen share an atlas (shared()): each glyph
// is drawn once for all of them. An atlas is used only on the thread that
// asked for it, the window's render thread while the scene graph syncs.
class TerminalGlyphAtlas
{
public:
    enum Style : quint8 { Bold = 1, Italic = 2, Underline = 4, Strike = 8 };

    // Cell geometry in device pixels.
    struct Metrics
    {
        int cellWidth = 1;
        int cellHeight = 1;
        int ascent = 1;
        int underlineOffset = 1;
        int strikeOffset = 1;
        int lineWidth = 1;
    };

    // The image never grows past this height; when full it starts over.
    static constexpr int maximumHeight = 4096;

    // The cell geometry of a font on a screen of this resolution, without
    // touching any atlas (the item needs it to size its grid).
    static Metrics measure(const QFont &font, qreal logicalDpi, qreal devicePixelRatio);

    // The atlas for a font at a resolution on the calling thread, made when
    // no terminal holds one. `logicalDpi` and `devicePixelRatio` are the
    // window's, so glyphs match the screen's pixels.
    static std::shared_ptr<TerminalGlyphAtlas> shared(const QFont &font, qreal logicalDpi, qreal devicePixelRatio);

    TerminalGlyphAtlas(const QFont &font, qreal logicalDpi, qreal devicePixelRatio);
    TerminalGlyphAtlas(const TerminalGlyphAtlas &) = delete;
    TerminalGlyphAtlas &operator=(const TerminalGlyphAtlas &) = delete;

    // Whether this atlas draws for a font at a resolution.
    bool draws(const QFont &font, qreal logicalDpi, qreal devicePixelRatio) const;
    const Metrics &metrics() const { return m_metrics; }
    qreal devicePixelRatio() const { return m_devicePixelRatio; }

    // The glyph's place in the image, drawing it first if it is new. Wide
    // characters span two cells.
    QRect glyph(const QString &text, QRgb color, quint8 style, int cellSpan);

    const QImage &image() const { return m_image; }
    // Changes whenever the image does, so a copy on the graphics card can be
    // refreshed only then.
    quint64 revision() const { return m_revision; }
    // Counts how often the atlas filled up and started over; a frame built
    // across a reset must be built again.
    quint64 resetCount() const { return m_resets; }

private:
    struct Key
    {
        QString text;
        QRgb color;
        quint8 style;
        quint8 span;

        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.color, key.style, key.span);
        }
    };

    QRect allocate(int width);
    void startOver(int height);
    void draw(const QRect &slot, const Key &key);
    void drawText(QPainter &painter, const QRect &slot, int baseline, const Key &key);

    const QFont m_font;
    const qreal m_logicalDpi;
    const qreal m_devicePixelRatio;
    const Metrics m_metrics;
    QImage m_image;
    QHash<Key, QRect> m_slots;
    QPoint m_next;
    quint64 m_revision = 0;
    quint64 m_resets = 0;
};
