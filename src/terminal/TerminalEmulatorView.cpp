/*
 * Draws a terminal emulator's screen as a Qt Quick item and turns keyboard, input-method, mouse,
 * wheel and touch input into emulator calls. On each scene-graph update, buildFrame walks the
 * visible rows and turns every cell into background fills, highlight fills, atlas glyph quads and
 * cursor overlays. updatePaintNode then hands that frame to a TerminalRenderNode in one of three
 * modes, chosen by the window's graphics API and by m_gpuRendererRequested. Font size, device
 * pixel ratio and item size feed updateMetrics and fitGrid, which keep the emulator's column and
 * row count matched to the cell size. Row indexes exist in two forms: view rows counted from the
 * item's top, and buffer rows reached through bufferRow.
 */
#include "terminal/TerminalEmulatorView.h"

#include "theme/OttavThemePalette.h"
#include "terminal/TerminalPainterNode.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTextureMaterial>
#include <QSGVertexColorMaterial>
#include <QScreen>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// setFontSize clamps every requested point size to at least this value, so the cell never shrinks
// to zero width.
constexpr double minimumFontSize = 1;
// Wheel notches scroll three lines, as most terminals do.
constexpr int linesPerWheelStep = 3;
// One notch of a standard mouse wheel reports an angle delta of 120, in eighths of a degree.
constexpr int wheelStep = 120;
// 120 / 3 = 40 units of angle delta scroll one line.
constexpr int wheelAnglePerLine = wheelStep / linesPerWheelStep;

// Only the software, OpenVG, null and unknown APIs count as non-hardware. updatePaintNode uses
// this test to choose the painter mode, and isGpuRendererActive uses it to report whether the GPU
// path can run.
bool isHardwareGraphicsApi(QSGRendererInterface::GraphicsApi api)
{
    return api != QSGRendererInterface::Software && api != QSGRendererInterface::OpenVG
        && api != QSGRendererInterface::Null && api != QSGRendererInterface::Unknown;
}

// Adds a fill, widening the previous one instead when it continues it.
void addFill(std::vector<TerminalFrame::Fill> &fills, const QRectF &rect, const QColor &color)
{
    if (!fills.empty()) {
        TerminalFrame::Fill &last = fills.back();
        // The merge applies only to a rect that starts exactly where the last one ends on the same
        // top edge. For example, a fill covering x 0 to 10 followed by a same-coloured rect at x
        // 10 to 20 becomes a single fill from 0 to 20. Cells are visited left to right, so each
        // run of one colour on a row becomes a single quad.
        if (last.color == color && qFuzzyCompare(last.rect.top(), rect.top()) && qFuzzyCompare(last.rect.right(), rect.left())) {
            last.rect.setRight(rect.right());
            return;
        }
    }
    fills.push_back({rect, color});
}

// Maps only the cell attributes that change how a glyph looks into atlas style bits. Reverse and
// Conceal are handled in buildFrame instead.
quint8 glyphStyle(const TerminalCell &cell)
{
    quint8 style = 0;
    if (cell.has(TerminalCell::Bold))
        style |= TerminalGlyphAtlas::Bold;
    if (cell.has(TerminalCell::Italic))
        style |= TerminalGlyphAtlas::Italic;
    if (cell.has(TerminalCell::Underline))
        style |= TerminalGlyphAtlas::Underline;
    if (cell.has(TerminalCell::Strike))
        style |= TerminalGlyphAtlas::Strike;
    return style;
}

// Writes one rectangle as two triangles, six vertices in all: top-left, top-right, bottom-left,
// then top-right, bottom-right, bottom-left. The mode is DrawTriangles, which has no index buffer,
// so shared corners are repeated.
void setColoredQuad(QSGGeometry::ColoredPoint2D *vertices, const QRectF &rect, const QColor &color)
{
    // The vertex colour material takes premultiplied colours.
    const QRgb premultiplied = qPremultiply(color.rgba());
    const auto r = uchar(qRed(premultiplied));
    const auto g = uchar(qGreen(premultiplied));
    const auto b = uchar(qBlue(premultiplied));
    const auto a = uchar(qAlpha(premultiplied));
    const float left = float(rect.left());
    const float top = float(rect.top());
    const float right = float(rect.right());
    const float bottom = float(rect.bottom());
    vertices[0].set(left, top, r, g, b, a);
    vertices[1].set(right, top, r, g, b, a);
    vertices[2].set(left, bottom, r, g, b, a);
    vertices[3].set(right, top, r, g, b, a);
    vertices[4].set(right, bottom, r, g, b, a);
    vertices[5].set(left, bottom, r, g, b, a);
}

// Uses the same six-vertex corner order as setColoredQuad, so each screen corner gets the matching
// corner of the source rect in texture coordinates.
void setTexturedQuad(QSGGeometry::TexturedPoint2D *vertices, const QRectF &target, const QRectF &source)
{
    const float left = float(target.left());
    const float top = float(target.top());
    const float right = float(target.right());
    const float bottom = float(target.bottom());
    const float u0 = float(source.left());
    const float v0 = float(source.top());
    const float u1 = float(source.right());
    const float v1 = float(source.bottom());
    vertices[0].set(left, top, u0, v0);
    vertices[1].set(right, top, u1, v0);
    vertices[2].set(left, bottom, u0, v1);
    vertices[3].set(right, top, u1, v0);
    vertices[4].set(right, bottom, u1, v1);
    vertices[5].set(left, bottom, u0, v1);
}

// Creates the node with zero vertices; fillColoredNode sizes it on every update. The node owns
// both its geometry and its material, so deleting the node frees them.
QSGGeometryNode *makeColoredNode()
{
    auto *node = new QSGGeometryNode;
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    return node;
}

// Reallocating to six vertices per fill on each call makes the vertex count follow the fill count
// exactly, and an empty list leaves the node with nothing to draw.
void fillColoredNode(QSGGeometryNode *node, const std::vector<TerminalFrame::Fill> &fills)
{
    QSGGeometry *geometry = node->geometry();
    geometry->allocate(int(fills.size() * 6));
    auto *vertices = geometry->vertexDataAsColoredPoint2D();
    for (size_t i = 0; i < fills.size(); ++i)
        setColoredQuad(vertices + i * 6, fills[i].rect, fills[i].color);
    node->markDirty(QSGNode::DirtyGeometry);
}

// The scene-graph side of the view, in one of three forms: three geometry
// nodes fed from an atlas texture (GPU renderer), one image node showing a
// frame composed on the CPU (a graphics API without the GPU renderer), or
// the frame painted straight into the window (the software scene graph).
class TerminalRenderNode : public QSGNode
{
public:
    // Gpu uses the three geometry nodes, Image uses a single image node, and Painter uses a
    // TerminalPainterNode. Each mode fills in only its own pointers, and the rest stay null.
    enum class Mode { Gpu, Image, Painter };

    TerminalRenderNode(Mode mode, QQuickWindow *window)
        : m_mode(mode)
    {
        // Image mode appends no child here; showAsImage creates its image node on first use.
        if (mode == Mode::Painter) {
            m_painter = new TerminalPainterNode(window);
            appendChildNode(m_painter);
        } else if (mode == Mode::Gpu) {
            m_fills = makeColoredNode();
            m_glyphs = new QSGGeometryNode;
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            m_glyphs->setGeometry(geometry);
            m_glyphMaterial = new QSGTextureMaterial;
            // Nearest filtering keeps the atlas pixels unblended, because glyph quads are placed
            // at the size they have in the atlas image. Blending lets each glyph's alpha show the
            // fills underneath.
            m_glyphMaterial->setFiltering(QSGTexture::Nearest);
            m_glyphMaterial->setFlag(QSGMaterial::Blending, true);
            m_glyphs->setMaterial(m_glyphMaterial);
            m_glyphs->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
            m_overlays = makeColoredNode();
            // The order in which children are appended is the drawing order: backgrounds and
            // highlights first, glyphs over them, and cursor overlays on top.
            appendChildNode(m_fills);
            appendChildNode(m_glyphs);
            appendChildNode(m_overlays);
        }
    }

    Mode mode() const { return m_mode; }

    // Rebuilds all three geometry nodes from the frame. The atlas texture is uploaded again only
    // when there is no texture yet or the atlas revision has moved.
    void showOnGpu(QQuickWindow *window, const TerminalFrame &frame, const TerminalGlyphAtlas &atlas, const QRectF &bounds)
    {
        std::vector<TerminalFrame::Fill> fills;
        fills.reserve(frame.fills.size() + 1);
        // The first fill covers the whole item in the frame's background colour. This is why
        // buildFrame can leave out fills for cells whose background equals it.
        fills.push_back({bounds, frame.background});
        fills.insert(fills.end(), frame.fills.begin(), frame.fills.end());
        fillColoredNode(m_fills, fills);
        fillColoredNode(m_overlays, frame.overlays);

        if (!m_atlasTexture || m_atlasRevision != atlas.revision()) {
            // The texture keeps a shallow copy of the image; later glyphs
            // detach the atlas, so the upload never races with drawing.
            m_atlasTexture.reset(window->createTextureFromImage(atlas.image(), QQuickWindow::TextureHasAlphaChannel));
            // Recording the revision here means that later frames skip the upload until the atlas
            // changes.
            m_atlasRevision = atlas.revision();
            m_glyphMaterial->setTexture(m_atlasTexture.get());
            m_glyphs->markDirty(QSGNode::DirtyMaterial);
        }
        const QSizeF textureSize = m_atlasTexture->textureSize();
        const QRectF normalised = m_atlasTexture->normalizedTextureSubRect();
        // Converts an atlas rect in pixels into coordinates inside the texture's normalised
        // sub-rect. For example, with a 1024-pixel-wide texture whose sub-rect is the full range 0
        // to 1, a source x of 64 maps to 0.0625.
        const auto toTexture = [&](const QRect &source) {
            return QRectF(normalised.x() + source.x() / textureSize.width() * normalised.width(),
                          normalised.y() + source.y() / textureSize.height() * normalised.height(),
                          source.width() / textureSize.width() * normalised.width(),
                          source.height() / textureSize.height() * normalised.height());
        };
        QSGGeometry *geometry = m_glyphs->geometry();
        geometry->allocate(int(frame.glyphs.size() * 6));
        auto *vertices = geometry->vertexDataAsTexturedPoint2D();
        for (size_t i = 0; i < frame.glyphs.size(); ++i)
            setTexturedQuad(vertices + i * 6, frame.glyphs[i].target, toTexture(frame.glyphs[i].source));
        m_glyphs->markDirty(QSGNode::DirtyGeometry);
    }

    // Composes the whole frame on the CPU into an image at device resolution, then shows it as one
    // texture. The image is at least 1 by 1 pixel, so a bounds size that rounds to zero still
    // yields a valid image.
    void showAsImage(QQuickWindow *window, const TerminalFrame &frame, const TerminalGlyphAtlas &atlas, const QRectF &bounds)
    {
        const qreal ratio = atlas.devicePixelRatio();
        QImage image((bounds.size() * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(frame.background);
        {
            // The painter is scoped so that it ends before the image is uploaded as a texture.
            QPainter painter(&image);
            frame.paint(painter, atlas.image());
        }
        if (!m_image) {
            m_image = window->createImageNode();
            // With setOwnsTexture the node owns the textures it is given, and each update hands it
            // a newly created one.
            m_image->setOwnsTexture(true);
            appendChildNode(m_image);
        }
        m_image->setTexture(window->createTextureFromImage(image));
        m_image->setRect(bounds);
        m_image->setFiltering(QSGTexture::Nearest);
    }

    // Takes the frame by value so that updatePaintNode can move it into the painter node without a
    // copy.
    void paint(TerminalFrame frame, const TerminalGlyphAtlas &atlas, const QRectF &bounds)
    {
        m_painter->show(std::move(frame), atlas.image(), bounds);
    }

private:
    Mode m_mode;
    QSGGeometryNode *m_fills = nullptr;
    QSGGeometryNode *m_glyphs = nullptr;
    QSGGeometryNode *m_overlays = nullptr;
    QSGTextureMaterial *m_glyphMaterial = nullptr;
    std::unique_ptr<QSGTexture> m_atlasTexture;
    // The atlas revision that m_atlasTexture was made from; showOnGpu compares it with the atlas's
    // current revision.
    quint64 m_atlasRevision = 0;
    QSGImageNode *m_image = nullptr;
    TerminalPainterNode *m_painter = nullptr;
};

} // namespace

// An invalid URL becomes an empty string. That is the same value setHoveredLink uses for "no
// link", so the hovered text and the check in openLinkAt agree.
QString TerminalEmulatorView::shownTarget(const QUrl &url)
{
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : QString();
}

// The item starts with the system's fixed-pitch font. Content and viewport changes in the emulator
// schedule a repaint, and requests from the emulator to set the clipboard go through
// takeClipboardFromServer.
TerminalEmulatorView::TerminalEmulatorView(QQuickItem *parent)
    : QQuickItem(parent)
    , m_font(QFontDatabase::systemFont(QFontDatabase::FixedFont))
    , m_popupKeyboard(new OttavPopupKeyboard(this))
{
    setFlag(ItemHasContents);
    setFlag(ItemAcceptsInputMethod);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setAcceptHoverEvents(true);
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setPointSizeF(m_fontSize);

    connect(&m_emulator, &TerminalEmulator::contentChanged, this, &QQuickItem::update);
    connect(&m_emulator, &TerminalEmulator::viewportChanged, this, &QQuickItem::update);
    connect(&m_emulator, &TerminalEmulator::clipboardCopyRequested, this, &TerminalEmulatorView::takeClipboardFromServer);
    // The palette is set before updateMetrics, so the emulator already has its colours to report
    // before the grid is first fitted.
    applyPalette(OttavThemePalette::systemDark());
    updateMetrics();
}

// MARK: Appearance

void TerminalEmulatorView::setFontSize(double points)
{
    // The size is clamped before the comparison, so every request below the minimum counts as the
    // same size and emits nothing more.
    points = std::max(points, minimumFontSize);
    if (qFuzzyCompare(points, m_fontSize))
        return;
    m_fontSize = points;
    m_font.setPointSizeF(points);
    updateMetrics();
    Q_EMIT fontSizeChanged();
}

// Only records the request and schedules a repaint. updatePaintNode reads the flag on the next
// frame and rebuilds the render node in the new mode.
void TerminalEmulatorView::setGpuRendererRequested(bool requested)
{
    if (requested == m_gpuRendererRequested)
        return;
    m_gpuRendererRequested = requested;
    update();
    Q_EMIT gpuRendererChanged();
}

// Returns whether the GPU path can actually run, which can be false even right after a request of
// true, for example on a software API.
bool TerminalEmulatorView::setGpuRendererEnabled(bool enabled)
{
    setGpuRendererRequested(enabled);
    return isGpuRendererActive();
}

bool TerminalEmulatorView::isGpuRendererActive() const
{
    if (!m_gpuRendererRequested)
        return false;
    // Once the window's scene graph is running, its actual API is checked. Before that, the
    // application-wide API setting is used.
    const QQuickWindow *shownIn = window();
    if (shownIn && shownIn->rendererInterface() && shownIn->isSceneGraphInitialized())
        return isHardwareGraphicsApi(shownIn->rendererInterface()->graphicsApi());
    return isHardwareGraphicsApi(QQuickWindow::graphicsApi());
}

void TerminalEmulatorView::applyPalette(const OttavThemePalette &theme)
{
    const TerminalPalette palette = TerminalPalette::fromTheme(theme);
    // Returns early when nothing changed, so reapplying an unchanged theme causes no repaint and
    // no signal.
    if (palette == m_palette)
        return;
    m_palette = palette;
    m_emulator.setReportedColors(palette.foreground, palette.background, palette.cursor);
    update();
    Q_EMIT paletteChanged();
}

qreal TerminalEmulatorView::devicePixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
}

// The metrics are stored in device pixels, and this converts them to item units. For example, a
// cell 18 device pixels wide at ratio 2 is 9 units wide. A ratio that is not yet set counts as 1.
QSizeF TerminalEmulatorView::cellSize() const
{
    const qreal ratio = m_metricsPixelRatio > 0 ? m_metricsPixelRatio : 1;
    return {m_metrics.cellWidth / ratio, m_metrics.cellHeight / ratio};
}

// Measures the font for the current screen's DPI and pixel ratio, falling back to the primary
// screen, then to 96 DPI. The grid is always refitted and repainted, but cellSizeChanged is
// emitted only when the cell size or the ratio changed.
void TerminalEmulatorView::updateMetrics()
{
    const qreal ratio = devicePixelRatio();
    const QScreen *screen = window() ? window()->screen() : QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    const TerminalGlyphAtlas::Metrics metrics = TerminalGlyphAtlas::measure(m_font, dpi, ratio);
    const bool changed = metrics.cellWidth != m_metrics.cellWidth || metrics.cellHeight != m_metrics.cellHeight
        || ratio != m_metricsPixelRatio;
    m_metrics = metrics;
    m_metricsPixelRatio = ratio;
    fitGrid();
    update();
    if (changed)
        Q_EMIT cellSizeChanged();
}

// Each dimension holds as many whole cells as fit, and never fewer than one. For example, an item
// 800 units wide with 9-unit cells gets 88 columns.
void TerminalEmulatorView::fitGrid()
{
    const QSizeF cell = cellSize();
    const int columns = std::max(1, int(width() / cell.width()));
    const int rows = std::max(1, int(height() / cell.height()));
    m_emulator.resize(columns, rows);
}

void TerminalEmulatorView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        fitGrid();
        update();
    }
}

void TerminalEmulatorView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // A new window can mean a different screen, ratio and graphics API. The metrics are remeasured
    // for both kinds of change.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        updateMetrics();
    // isGpuRendererActive depends on the window, so a scene change can change its answer.
    if (change == ItemSceneChange)
        Q_EMIT gpuRendererChanged();
}

// MARK: Drawing

TerminalFrame TerminalEmulatorView::buildFrame(TerminalGlyphAtlas &atlas) const
{
    // Reverse screen (DECSCNM) swaps the default colours. The cells read
    // with their reverse attribute flipped by it, as libvterm's screen
    // reads them, so the flip is taken back to find each cell's own. The
    // cursor takes the swapped text colour: its own may be the new
    // background's.
    const bool reverseScreen = m_emulator.isReverseVideo();
    const QRgb cursorColour = reverseScreen ? m_palette.background : m_palette.cursor;
    const QRgb cursorTextColour = reverseScreen ? m_palette.foreground : m_palette.cursorText;
    TerminalFrame frame;
    frame.background = QColor::fromRgb(reverseScreen ? m_palette.foreground : m_palette.background);
    // The cell size comes from the atlas's own metrics rather than cellSize(), so the quads match
    // the atlas this frame is drawn with.
    const QSizeF cell(atlas.metrics().cellWidth / atlas.devicePixelRatio(),
                      atlas.metrics().cellHeight / atlas.devicePixelRatio());
    const int columns = m_emulator.columns();
    const QPoint cursor = m_emulator.cursorPosition();
    // Turns the cursor's screen row into a buffer row. For example, with 1000 lines in total, 24
    // rows and the cursor on screen row 5, it is on buffer row 981. A cursor scrolled out of view
    // matches no visible row and is not drawn.
    const int cursorRow = m_emulator.lineCount() - m_emulator.rows() + cursor.y();
    const bool showCursor = m_emulator.isCursorVisible();
    const bool solidCursor = hasActiveFocus() && m_emulator.cursorShape() == TerminalEmulator::CursorShape::Block;
    std::vector<TerminalFrame::Fill> highlights;

    for (int viewRow = 0; viewRow < m_emulator.rows(); ++viewRow) {
        const int row = bufferRow(viewRow);
        const TerminalLine line = m_emulator.line(row);
        for (int column = 0; column < columns; ++column) {
            const TerminalCell cellData = line.cellAt(column);
            if (cellData.isContinuation())
                continue;
            // A width-2 cell spans two columns. The continuation cell that follows it is skipped
            // above, so the glyph and its fill are drawn once over both columns.
            const int span = cellData.width == 2 ? 2 : 1;
            const QRectF rect(column * cell.width(), viewRow * cell.height(), span * cell.width(), cell.height());
            QRgb foreground = m_palette.resolve(cellData.foreground, !reverseScreen);
            QRgb background = m_palette.resolve(cellData.background, reverseScreen);
            if (cellData.has(TerminalCell::Reverse) != reverseScreen)
                std::swap(foreground, background);
            const bool isCursor = showCursor && row == cursorRow && column == cursor.x();
            // A solid cursor needs focus and the block shape. It recolours the cell itself, so the
            // glyph is drawn in the cursor's text colour.
            if (isCursor && solidCursor) {
                background = cursorColour;
                foreground = cursorTextColour;
            }
            // A fill is added only where a cell's background differs from the frame background,
            // which keeps the fill list short on mostly blank screens.
            if (background != frame.background.rgb())
                addFill(frame.fills, rect, QColor::fromRgb(background));
            // Selection wins over a search highlight on the same cell. The highlights collect in a
            // separate list and are appended after all the backgrounds, so they are drawn over
            // them.
            if (m_emulator.isSelected(row, column))
                addFill(highlights, rect, m_palette.selection);
            else if (m_emulator.isSearchHighlighted(row, column))
                addFill(highlights, rect, m_palette.searchHighlight);

            // Concealed text shows as spaces in the cell's background, its
            // underline and strike-through hidden too.
            const QString text = line.cellText(column);
            const quint8 style = glyphStyle(cellData);
            const bool blank = text.isEmpty() || text == u" "_s;
            // A blank cell still gets a glyph when it is underlined or struck through, so the line
            // shows. It is drawn as a space in that case.
            const bool shown = !blank || (style & (TerminalGlyphAtlas::Underline | TerminalGlyphAtlas::Strike));
            if (shown && !cellData.has(TerminalCell::Conceal))
                frame.glyphs.push_back({rect, atlas.glyph(blank ? u" "_s : text, foreground, style, span)});

            if (isCursor && !solidCursor) {
                const QColor color = QColor::fromRgb(cursorColour);
                // The cursor line is about a twelfth of the cell height, rounded, and never less
                // than 1. For example, a cell 18 units high gives round(1.5) = 2.
                const qreal thickness = std::max<qreal>(1, std::round(cell.height() / 12));
                switch (m_emulator.cursorShape()) {
                case TerminalEmulator::CursorShape::Underline:
                    frame.overlays.push_back({QRectF(rect.left(), rect.bottom() - thickness, rect.width(), thickness), color});
                    break;
                case TerminalEmulator::CursorShape::Bar:
                    frame.overlays.push_back({QRectF(rect.left(), rect.top(), thickness, rect.height()), color});
                    break;
                case TerminalEmulator::CursorShape::Block:
                    // Without focus a block cursor is drawn hollow.
                    frame.overlays.push_back({QRectF(rect.left(), rect.top(), rect.width(), thickness), color});
                    frame.overlays.push_back({QRectF(rect.left(), rect.bottom() - thickness, rect.width(), thickness), color});
                    frame.overlays.push_back({QRectF(rect.left(), rect.top(), thickness, rect.height()), color});
                    frame.overlays.push_back({QRectF(rect.right() - thickness, rect.top(), thickness, rect.height()), color});
                    break;
                }
            }
        }
    }
    // Appending after the loop puts every highlight later in the fill list than every cell
    // background, so all highlights draw over all backgrounds.
    frame.fills.insert(frame.fills.end(), highlights.begin(), highlights.end());
    return frame;
}

// Returns no node, deleting any old one, when there is no window or the item has no area.
QSGNode *TerminalEmulatorView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    QQuickWindow *shownIn = window();
    if (!shownIn || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    const qreal ratio = shownIn->effectiveDevicePixelRatio();
    const qreal dpi = shownIn->screen() ? shownIn->screen()->logicalDotsPerInchY() : 96;
    // The atlas is swapped for the shared one that fits the current font, DPI and ratio only when
    // the present one no longer fits.
    if (!m_atlas || !m_atlas->draws(m_font, dpi, ratio))
        m_atlas = TerminalGlyphAtlas::shared(m_font, dpi, ratio);
    TerminalGlyphAtlas &atlas = *m_atlas;

    // A frame that filled the atlas up and made it start over refers to
    // slots that now hold other glyphs: build it once more on the fresh one.
    const quint64 resets = atlas.resetCount();
    TerminalFrame frame = buildFrame(atlas);
    // Building the frame again on the fresh atlas refills it, so the second frame points only at
    // glyphs in the atlas as it now is. This makes at most two builds per update.
    if (atlas.resetCount() != resets)
        frame = buildFrame(atlas);

    // Non-hardware APIs always use the painter. On hardware, the request chooses between GPU
    // geometry and the CPU-composed image.
    const bool hardware = isHardwareGraphicsApi(shownIn->rendererInterface()->graphicsApi());
    const auto mode = !hardware           ? TerminalRenderNode::Mode::Painter
        : m_gpuRendererRequested ? TerminalRenderNode::Mode::Gpu
                                 : TerminalRenderNode::Mode::Image;
    // The cast relies on this function being the only source of the nodes it gets back as oldNode.
    // A node in another mode is deleted, along with its children, and replaced.
    auto *node = static_cast<TerminalRenderNode *>(oldNode);
    if (!node || node->mode() != mode) {
        delete node;
        node = new TerminalRenderNode(mode, shownIn);
    }
    switch (mode) {
    case TerminalRenderNode::Mode::Gpu:
        node->showOnGpu(shownIn, frame, atlas, boundingRect());
        break;
    case TerminalRenderNode::Mode::Image:
        node->showAsImage(shownIn, frame, atlas, boundingRect());
        break;
    case TerminalRenderNode::Mode::Painter:
        node->paint(std::move(frame), atlas, boundingRect());
        break;
    }
    return node;
}

// MARK: Keyboard

bool TerminalEmulatorView::handleShortcut(QKeyEvent *event)
{
    // The keypad modifier is dropped so that keypad keys match these shortcuts the same way as the
    // main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (event->key() == Qt::Key_C) {
            copySelection();
            return true;
        }
        if (event->key() == Qt::Key_V) {
            pasteClipboard();
            return true;
        }
    }
    // Shift scrolling works only on the main screen. With the alternate screen active, these keys
    // fall through to the emulator.
    if (modifiers == Qt::ShiftModifier && !m_emulator.isAlternateScreenActive()) {
        // A page scrolls one row less than the screen height, so one line stays in view: 24 rows
        // scroll 23. A single-row screen still scrolls 1.
        const int page = std::max(m_emulator.rows() - 1, 1);
        switch (event->key()) {
        case Qt::Key_PageUp:
            m_emulator.scrollBy(-page);
            return true;
        case Qt::Key_PageDown:
            m_emulator.scrollBy(page);
            return true;
        case Qt::Key_Home:
            m_emulator.scrollToRow(0);
            return true;
        case Qt::Key_End:
            // Position 1.0 is passed to scroll to the end, while Home goes to row 0.
            m_emulator.scrollToPosition(1.0);
            return true;
        default:
            break;
        }
    }
    return false;
}

// The checks run in order: while m_popupKeyboard reports covered, keys are taken and dropped; then
// local shortcuts; then the emulator; anything left goes to the base class so it can propagate.
void TerminalEmulatorView::keyPressEvent(QKeyEvent *event)
{
    if (m_popupKeyboard->isCovered()) {
        event->accept();
    } else if (handleShortcut(event)) {
        event->accept();
    } else if (m_emulator.sendKey(event->key(), event->modifiers(), event->text())) {
        // Only keys the emulator accepted count as typing, and that typing is what allows
        // takeClipboardFromServer.
        m_hasTypedSinceFocus = true;
        event->accept();
    } else {
        QQuickItem::keyPressEvent(event);
    }
}

void TerminalEmulatorView::inputMethodEvent(QInputMethodEvent *event)
{
    // The event is accepted even when it is dropped, so the input method does not treat it as
    // unhandled.
    event->accept();
    if (m_popupKeyboard->isCovered())
        return;
    if (!event->commitString().isEmpty())
        m_hasTypedSinceFocus = true;
    // What an input method commits is text, as a paste is: a control
    // character in it (from a dictionary entry, a clipboard manager or a
    // remote keyboard) must not act as a typed key.
    m_emulator.sendText(TerminalEmulator::textOnly(event->commitString()));
}

// The item presents itself to input methods as an empty text field with the cursor placed over the
// terminal cursor, so candidate windows appear next to it.
QVariant TerminalEmulatorView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        // A shell wants exactly what was typed.
        return int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
    case Qt::ImCursorRectangle: {
        const QSizeF cell = cellSize();
        const QPoint cursor = m_emulator.cursorPosition();
        // This is the same screen-to-view row conversion as in tapToMoveBytes. It can fall outside
        // the view while the view is scrolled back.
        const int viewRow = m_emulator.lineCount() - m_emulator.rows() + cursor.y() - m_emulator.viewportTop();
        return QRectF(cursor.x() * cell.width(), viewRow * cell.height(), cell.width(), cell.height());
    }
    // No surrounding text is offered, so the input method has no existing text to edit; positions
    // are reported as 0 to match.
    case Qt::ImSurroundingText:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    default:
        return QQuickItem::inputMethodQuery(query);
    }
}

void TerminalEmulatorView::focusInEvent(QFocusEvent *event)
{
    QQuickItem::focusInEvent(event);
    m_emulator.setFocused(true);
    update();
}

void TerminalEmulatorView::focusOutEvent(QFocusEvent *event)
{
    QQuickItem::focusOutEvent(event);
    // Losing focus resets the typed flag, so server clipboard writes stay refused after focus
    // returns until a key is typed again.
    m_hasTypedSinceFocus = false;
    m_emulator.setFocused(false);
    update();
}

void TerminalEmulatorView::copySelection()
{
    const QString text = m_emulator.selectedText();
    // An empty selection leaves the clipboard untouched.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TerminalEmulatorView::pasteClipboard()
{
    m_emulator.paste(QGuiApplication::clipboard()->text());
}

// A server clipboard write goes through only when the view is visible, has active focus and a key
// has been typed since focus was gained. Otherwise takeClipboardFromServer drops it without any
// signal.
bool TerminalEmulatorView::acceptsClipboardFromServer() const
{
    return isVisible() && hasActiveFocus() && m_hasTypedSinceFocus;
}

void TerminalEmulatorView::takeClipboardFromServer(const QString &text)
{
    if (!acceptsClipboardFromServer())
        return;
    QGuiApplication::clipboard()->setText(text);
    Q_EMIT clipboardSetByServer();
}

// MARK: Pointer

QPoint TerminalEmulatorView::cellAt(const QPointF &position) const
{
    const QSizeF cell = cellSize();
    const int column = std::clamp(int(position.x() / cell.width()), 0, m_emulator.columns() - 1);
    const int row = std::clamp(int(position.y() / cell.height()), 0, m_emulator.rows() - 1);
    return {column, row};
}

// Builds cursor-left or cursor-right sequences that move the cursor to a tapped column on its own
// row. It returns nothing for other rows, for the cursor's own column, or when the grid or cell
// size is empty.
QByteArray TerminalEmulatorView::tapToMoveBytes(const QPointF &position) const
{
    const int columns = m_emulator.columns();
    const int rows = m_emulator.rows();
    const QSizeF cell = cellSize();
    if (columns <= 0 || rows <= 0 || cell.width() <= 0 || cell.height() <= 0)
        return {};
    // The nearest column boundary: a tap on a character's right half puts
    // the cursor after it.
    const int column = std::clamp(int(std::lround(position.x() / cell.width())), 0, columns - 1);
    const int row = std::clamp(int(std::lround(position.y() / cell.height())), 0, rows - 1);
    const QPoint cursor = m_emulator.cursorPosition();
    // The row the cursor is shown in, which differs from its screen row while
    // the view is scrolled back.
    const int cursorViewRow = m_emulator.lineCount() - rows + cursor.y() - m_emulator.viewportTop();
    if (row != cursorViewRow || column == cursor.x())
        return {};
    const int steps = column - cursor.x();
    return QByteArray(steps > 0 ? "\x1b[C" : "\x1b[D").repeated(std::abs(steps));
}

void TerminalEmulatorView::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    // Records where the press happened, so later moves can test the drag distance and anchor the
    // selection at the pressed cell.
    m_pressPosition = event->position();
    m_pressCell = cellAt(event->position());
    m_dragging = false;
    event->accept();
}

bool TerminalEmulatorView::isPastDragDistance(const QPointF &position) const
{
    return (position - m_pressPosition).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance();
}

void TerminalEmulatorView::mouseMoveEvent(QMouseEvent *event)
{
    // Before the drag distance is reached, moves are ignored. After it, each move extends the
    // selection, converting view rows to buffer rows.
    if (!m_dragging && !isPastDragDistance(event->position()))
        return;
    m_dragging = true;
    const QPoint head = cellAt(event->position());
    m_emulator.setSelection(bufferRow(m_pressCell.y()), m_pressCell.x(), bufferRow(head.y()), head.x());
}

void TerminalEmulatorView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after a drag keeps the selection. A plain click clears it, then either opens a
    // link under Ctrl or is reported as a tap.
    if (m_dragging)
        return;
    m_emulator.clearSelection();
    if (event->modifiers() & Qt::ControlModifier)
        openLinkAt(event->position());
    else
        Q_EMIT tapped(event->position());
}

void TerminalEmulatorView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint cell = cellAt(event->position());
    m_emulator.selectWord(bufferRow(cell.y()), cell.x());
    // Setting m_dragging makes the release that follows keep the word selection instead of
    // clearing it.
    m_dragging = true;
    event->accept();
}

QUrl TerminalEmulatorView::linkUnder(const QPointF &position) const
{
    const QPoint cell = cellAt(position);
    // Only web and mail addresses come back from the emulator.
    return m_emulator.linkAt(bufferRow(cell.y()), cell.x());
}

void TerminalEmulatorView::tapAt(const QPointF &position)
{
    if (const QUrl url = linkUnder(position); url.isValid())
        Q_EMIT linkTapped(url);
    else
        Q_EMIT tapped(position);
}

void TerminalEmulatorView::openLinkAt(const QPointF &position)
{
    // Only a target already shown opens: output that changed the link under
    // a resting pointer shows the new one first.
    const QString shown = m_hoveredLink;
    const QUrl url = linkUnder(position);
    setHoveredLink(shownTarget(url));
    // A failed open is reported through linkOpenFailed, and an invalid URL tries nothing.
    if (url.isValid() && shownTarget(url) == shown && !QDesktopServices::openUrl(url))
        Q_EMIT linkOpenFailed(url);
}

void TerminalEmulatorView::setHoveredLink(const QString &link)
{
    // The signal fires only on a real change, so hover moves inside one link stay quiet.
    if (link == m_hoveredLink)
        return;
    m_hoveredLink = link;
    Q_EMIT hoveredLinkChanged();
}

void TerminalEmulatorView::hoverMoveEvent(QHoverEvent *event)
{
    setHoveredLink(shownTarget(linkUnder(event->position())));
}

void TerminalEmulatorView::hoverLeaveEvent(QHoverEvent *)
{
    setHoveredLink({});
}

void TerminalEmulatorView::scrollLines(int lines)
{
    if (lines == 0)
        return;
    if (!m_emulator.isAlternateScreenActive()) {
        m_emulator.scrollBy(lines);
        return;
    }
    // Full-screen programs have no scrollback here; like other terminals,
    // the wheel becomes arrow keys for them (less, man, editors).
    for (int i = 0; i < std::abs(lines); ++i)
        m_emulator.sendKey(lines < 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, {});
}

void TerminalEmulatorView::wheelEvent(QWheelEvent *event)
{
    // Touchpads send small steps; they add up until a whole line is reached.
    m_wheelRemainder += event->angleDelta().y();
    // Integer division truncates toward zero and the remainder keeps its sign. For example, three
    // touchpad steps of 15 add up to 45, which gives 1 line with 5 left over, while a delta of -50
    // gives -1 line with -10 left over.
    const int lines = m_wheelRemainder / wheelAnglePerLine;
    m_wheelRemainder -= lines * wheelAnglePerLine;
    // The sign is flipped because a positive delta, the wheel turned away from the user, scrolls
    // back into history.
    scrollLines(-lines);
    event->accept();
}

void TerminalEmulatorView::touchEvent(QTouchEvent *event)
{
    // One finger: a drag scrolls, a tap is a tap, or on a link a request to
    // open it. Selection is the mouse's.
    if (event->points().size() != 1) {
        event->ignore();
        return;
    }
    const QEventPoint &point = event->points().constFirst();
    switch (point.state()) {
    case QEventPoint::Pressed:
        forceActiveFocus(Qt::MouseFocusReason);
        m_pressPosition = point.position();
        m_dragging = false;
        // Leftover scroll distance from the previous gesture is cleared, so each drag starts at
        // zero.
        m_touchScrollRemainder = 0;
        break;
    case QEventPoint::Updated: {
        if (!m_dragging && !isPastDragDistance(point.position()))
            break;
        m_dragging = true;
        // The finger's movement adds up in item units until it covers whole cells. For example, 25
        // units with 18-unit cells scroll 1 row and keep 7. A finger moving down scrolls back, as
        // with the wheel.
        m_touchScrollRemainder += point.position().y() - point.lastPosition().y();
        const int rows = int(m_touchScrollRemainder / cellSize().height());
        m_touchScrollRemainder -= rows * cellSize().height();
        scrollLines(-rows);
        break;
    }
    case QEventPoint::Released:
        // Moves can be merged away before a release: one far from the
        // press ends a drag all the same.
        if (!m_dragging && !isPastDragDistance(point.position()))
            tapAt(point.position());
        break;
    default:
        break;
    }
    event->accept();
}
