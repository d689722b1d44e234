/*
 * Keeps one line of alert turns per window and signals when the head of the line changes.
 */
#include "design/OttavAlertQueue.h"

#include <QQuickWindow>

OttavAlertQueue *OttavAlertQueue::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    auto *made = window->findChild<OttavAlertQueue *>(QString(), Qt::FindDirectChildrenOnly);
    // The new queue is parented to the window, so it lives and dies with it.
    return made ? made : new OttavAlertQueue(window);
}

OttavAlertQueue::OttavAlertQueue(QQuickWindow *window)
    : QObject(window)
{
}

void OttavAlertQueue::join(OttavAlertTurn *turn)
{
    if (m_line.contains(turn))
        return;
    m_line.append(turn);
    // The first in an empty line shows at once.
    if (m_line.size() == 1)
        Q_EMIT firstChanged();
}

void OttavAlertQueue::leave(OttavAlertTurn *turn)
{
    const bool wasFirst = isFirst(turn);
    m_line.removeAll(turn);
    // Queued so that the next alert opens after the current event. A turn leaving from behind the
    // head, or the line becoming empty, emits nothing.
    if (wasFirst && !m_line.isEmpty())
        QMetaObject::invokeMethod(this, &OttavAlertQueue::firstChanged, Qt::QueuedConnection);
}

bool OttavAlertQueue::isFirst(const OttavAlertTurn *turn) const
{
    return !m_line.isEmpty() && m_line.first() == turn;
}
