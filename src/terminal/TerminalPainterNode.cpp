/*
 * Holds the frame that show() hands over and paints it when the software scene graph renders the
 * node, using the painter the window exposes: first the background over the bounds, then the frame
 * itself, drawn from the atlas.
 */
#include "terminal/TerminalPainterNode.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>

TerminalPainterNode::TerminalPainterNode(QQuickWindow *window)
    : m_window(window)
{
}

void TerminalPainterNode::show(TerminalFrame frame, const QImage &atlas, const QRectF &bounds)
{
    m_frame = std::move(frame);
    m_atlas = atlas;
    m_bounds = bounds;
    // Marking the material dirty makes the scene graph render this node again with the new frame.
    markDirty(QSGNode::DirtyMaterial);
}

void TerminalPainterNode::render(const RenderState *state)
{
    auto *painter = static_cast<QPainter *>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    // Only the software backend exposes a painter resource; with any other backend nothing is
    // drawn.
    if (!painter)
        return;
    // save() and restore() keep this node's clip, transform and opacity out of the rest of the
    // window's painting.
    painter->save();
    // The clip is in window coordinates: set it before the item's transform.
    if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
        painter->setClipRegion(*clip, Qt::ReplaceClip);
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    painter->fillRect(m_bounds, m_frame.background);
    m_frame.paint(*painter, m_atlas);
    painter->restore();
}
