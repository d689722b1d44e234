#pragma once

#include "terminal/TerminalFrame.h"

#include <QImage>
#include <QSGRenderNode>

class QQuickWindow;

// A terminal frame painted straight into the window by the software scene
// graph, with the window's own painter: the terminal keeps no image of its
// own, so a drawn view costs little more than its emulator, and a frame
// copies each pixel once instead of composing an image and then blitting it.
class TerminalPainterNode : public QSGRenderNode
{
public:
    explicit TerminalPainterNode(QQuickWindow *window);

    // The frame to paint next, its background filling `bounds`. `atlas` is
    // the atlas image the frame was built against (a shallow copy: glyphs
    // another terminal adds later detach the atlas, not this image).
    void show(TerminalFrame frame, const QImage &atlas, const QRectF &bounds);

    void render(const RenderState *state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_bounds; }

private:
    QQuickWindow *m_window;
    TerminalFrame m_frame;
    QImage m_atlas;
    QRectF m_bounds;
};
