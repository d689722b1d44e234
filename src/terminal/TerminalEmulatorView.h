#pragma once

#include "design/OttavPopupKeyboard.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalFrame.h"
#include "terminal/TerminalGlyphAtlas.h"
#include "terminal/TerminalPalette.h"

#include <QFont>
#include <QPointF>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

struct OttavThemePalette;

// The drawn terminal: shows a TerminalEmulator's viewport and turns keys,
// typed text, pointer and wheel input into the emulator's input. While a
// popup (a menu, a sheet, an alert) is open over it, it takes no key: the
// popup takes the keyboard as it opens. It fills
// itself with as many cells as fit and resizes the emulator to match.
//
// Drawing goes through a glyph atlas (each glyph rasterised once) and is
// done once per frame, however many bytes arrived. The "GPU renderer" choice
// picks the render target: on, the scene graph draws textured quads straight
// from the atlas on the graphics card; off, each frame is composed on the CPU
// into an image that is shown as one texture. Scene graphs without a
// graphics API (the software backend) paint each frame straight into the
// window, keeping no image per terminal.
class TerminalEmulatorView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TerminalEmulator *emulator READ emulator CONSTANT)
    // Monospaced system font size in points.
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    // Asks for the GPU renderer; see gpuRendererActive for whether it is used.
    Q_PROPERTY(bool gpuRenderer READ isGpuRendererRequested WRITE setGpuRendererRequested NOTIFY gpuRendererChanged)
    Q_PROPERTY(bool gpuRendererActive READ isGpuRendererActive NOTIFY gpuRendererChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY paletteChanged)
    // One cell's size in item coordinates.
    Q_PROPERTY(QSizeF cellSize READ cellSize NOTIFY cellSizeChanged)
    // The whole target of the link under the mouse pointer, shown before a
    // Control+click opens it; empty when there is none.
    Q_PROPERTY(QString hoveredLink READ hoveredLink NOTIFY hoveredLinkChanged)

public:
    explicit TerminalEmulatorView(QQuickItem *parent = nullptr);

    TerminalEmulator *emulator() { return &m_emulator; }
    const TerminalEmulator *emulator() const { return &m_emulator; }

    double fontSize() const { return m_fontSize; }
    void setFontSize(double points);

    bool isGpuRendererRequested() const { return m_gpuRendererRequested; }
    void setGpuRendererRequested(bool requested);
    // The request is granted only when the scene graph draws with a graphics
    // API; true when the GPU renderer is in use after the call.
    bool setGpuRendererEnabled(bool enabled);
    bool isGpuRendererActive() const;
    // The glyph atlas the last frame was drawn from, shared with every
    // terminal of the same font on the same screen; none before the first.
    const TerminalGlyphAtlas *glyphAtlas() const { return m_atlas.get(); }

    // Colours of a theme palette: default text and background, cursor,
    // selection and the 16 ANSI colours.
    void applyPalette(const OttavThemePalette &theme);
    const TerminalPalette &terminalPalette() const { return m_palette; }
    QColor backgroundColor() const { return QColor::fromRgb(m_palette.background); }

    QSizeF cellSize() const;
    // The visible cell under a point: column (x) and row (y) of the view,
    // limited to the grid.
    QPoint cellAt(const QPointF &position) const;
    // The cursor-left or cursor-right presses (ESC [ D, ESC [ C) that move a
    // shell's cursor to the tapped column of its own row; empty for a tap in
    // another row, on the cursor, or while the cursor is not in view.
    QByteArray tapToMoveBytes(const QPointF &position) const;

    Q_INVOKABLE void copySelection();
    Q_INVOKABLE void pasteClipboard();

    QString hoveredLink() const { return m_hoveredLink; }
    // A link's whole target as the person sees it before it opens: encoded,
    // so a look-alike host shows as what it is. Empty for an invalid URL.
    static QString shownTarget(const QUrl &url);
    // A program may set the clipboard (OSC 52) only while the person looks
    // at it: the terminal shown, holding the keyboard focus, and typed in
    // since it took the focus. Anything else could fill the clipboard from
    // a background tab, ready to be pasted into another host's shell.
    bool acceptsClipboardFromServer() const;

Q_SIGNALS:
    void fontSizeChanged();
    void gpuRendererChanged();
    void paletteChanged();
    void cellSizeChanged();
    // A press and release without dragging, other than a touch on a link;
    // positions in item coordinates.
    void tapped(const QPointF &position);
    // A touch tap on a link (web or mail only). Touch has no pointer to
    // hover with, so the owner shows the whole target before anything opens.
    void linkTapped(const QUrl &url);
    // A link the user opened with the pointer that no app on this device
    // would take (no web browser or mail app set up).
    void linkOpenFailed(const QUrl &url);
    void hoveredLinkChanged();
    // The program in the terminal set the clipboard.
    void clipboardSetByServer();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    bool handleShortcut(QKeyEvent *event);
    void updateMetrics();
    void fitGrid();
    void scrollLines(int lines);
    QUrl linkUnder(const QPointF &position) const;
    bool isPastDragDistance(const QPointF &position) const;
    // A touch tap.
    void tapAt(const QPointF &position);
    void openLinkAt(const QPointF &position);
    void setHoveredLink(const QString &link);
    void takeClipboardFromServer(const QString &text);
    qreal devicePixelRatio() const;
    // The buffer row shown at a view row.
    int bufferRow(int viewRow) const { return m_emulator.viewportTop() + viewRow; }
    TerminalFrame buildFrame(TerminalGlyphAtlas &atlas) const;

    TerminalEmulator m_emulator;
    TerminalPalette m_palette;
    double m_fontSize = 12;
    QFont m_font;
    TerminalGlyphAtlas::Metrics m_metrics;
    qreal m_metricsPixelRatio = 0;
    bool m_gpuRendererRequested = false;
    // Used only while the scene graph renders (updatePaintNode).
    std::shared_ptr<TerminalGlyphAtlas> m_atlas;

    // Pointer state: where a press began and whether it has become a drag.
    QPointF m_pressPosition;
    QPoint m_pressCell;
    bool m_dragging = false;
    // Touch and wheel scrolling: what has not yet made a whole row.
    qreal m_touchScrollRemainder = 0;
    int m_wheelRemainder = 0;
    QString m_hoveredLink;
    bool m_hasTypedSinceFocus = false;
    // A child: keys pressed while a menu or a sheet is open are the popup's.
    OttavPopupKeyboard *m_popupKeyboard;
};
