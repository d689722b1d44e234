#include "design/OttavWindowOverlay.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The window's overlay, null until its first popup made it.
QQuickItem *overlayOf(QQuickWindow *window)
{
    // A window being torn down has no content item left.
    QQuickItem *content = window ? window->contentItem() : nullptr;
    if (!content)
        return nullptr;
    for (QQuickItem *child : content->childItems()) {
        if (child->inherits("QQuickOverlay"))
            return child;
    }
    return nullptr;
}

} // namespace

QQuickWindow *OttavWindowOverlay::enclosingWindow(QObject *object)
{
    for (; object; object = object->parent()) {
        if (auto *window = qobject_cast<QQuickWindow *>(object))
            return window;
        if (auto *item = qobject_cast<QQuickItem *>(object); item && item->window())
            return item->window();
    }
    return nullptr;
}

OttavWindowOverlay::OttavWindowOverlay(QObject *declaredIn)
    : QObject(declaredIn)
    , m_window(enclosingWindow(declaredIn))
{
    find();
}

QList<QQuickItem *> OttavWindowOverlay::popupItems() const
{
    return m_overlay ? m_overlay->childItems() : QList<QQuickItem *>();
}

void OttavWindowOverlay::find()
{
    // Qt makes the overlay with the window's first popup.
    QQuickItem *overlay = overlayOf(m_window);
    QQuickItem *content = m_window ? m_window->contentItem() : nullptr;
    if (!content)
        return;
    disconnect(m_overlayMade);
    if (!overlay) {
        // Queued: the overlay joins the content while its constructor still
        // runs, when it is not yet an overlay to look at, and no other
        // child comes after it.
        m_overlayMade = connect(content, &QQuickItem::childrenChanged, this, &OttavWindowOverlay::find,
                                Qt::QueuedConnection);
        return;
    }
    m_overlay = overlay;
    connect(overlay, &QQuickItem::childrenChanged, this, &OttavWindowOverlay::popupsChanged);
    Q_EMIT popupsChanged();
}
