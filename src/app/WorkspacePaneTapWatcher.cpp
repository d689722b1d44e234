/*
 * Emits tapped when a single pointer is pressed and released within the drag distance, by watching
 * the events headed for the item's children. Each filter call returns false, so the child under
 * the pointer still gets every event.
 */
#include "app/WorkspacePaneTapWatcher.h"

#include <QGuiApplication>
#include <QPointerEvent>
#include <QStyleHints>

WorkspacePaneTapWatcher::WorkspacePaneTapWatcher(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this setting, childMouseEventFilter is never called for the children's events.
    setFiltersChildMouseEvents(true);
}

bool WorkspacePaneTapWatcher::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    Q_UNUSED(item);
    if (!event->isPointerEvent())
        return false;
    const auto *pointerEvent = static_cast<QPointerEvent *>(event);
    // An event with more than one point cancels the pending tap.
    if (pointerEvent->pointCount() != 1) {
        m_pressPosition.reset();
        return false;
    }
    const QPointF position = pointerEvent->points().constFirst().scenePosition();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        // A touch the control does not take arrives once more as a mouse
        // press; it is the same tap.
        if (!m_pressPosition)
            m_pressPosition = position;
        break;
    case QEvent::MouseMove:
    case QEvent::TouchUpdate:
        // Manhattan distance from the press, compared against the platform's drag threshold: once
        // the pointer moves that far, a release no longer counts as a tap.
        if (m_pressPosition
            && (position - *m_pressPosition).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance())
            m_pressPosition.reset();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        if (m_pressPosition) {
            m_pressPosition.reset();
            Q_EMIT tapped();
        }
        break;
    // A cancelled touch drops the press, so the release that may follow emits nothing.
    case QEvent::TouchCancel:
        m_pressPosition.reset();
        break;
    default:
        break;
    }
    return false;
}
