/*
 * Attached to one item, it keeps a covered flag that follows the top modal popup of whatever
 * window the item is in. It re-attaches when the item moves to another window and emits
 * coveredChanged only when the flag actually flips.
 */
#include "design/OttavModalCover.h"

#include "design/OttavTopModalPopup.h"

#include <QQuickItem>
#include <QQuickWindow>

OttavModalCover::OttavModalCover(QQuickItem *item)
    : QObject(item)
    , m_item(item)
{
    // A delegate is made before it is placed in a window.
    connect(item, &QQuickItem::windowChanged, this, &OttavModalCover::follow);
    follow(item->window());
}

OttavModalCover *OttavModalCover::qmlAttachedProperties(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    return item ? new OttavModalCover(item) : nullptr;
}

void OttavModalCover::follow(QQuickWindow *window)
{
    // Drops the previous window's connection so only the current window's changes reach update();
    // with no window, m_topModal stays null and covered becomes false.
    disconnect(m_topModalChanged);
    m_topModal = OttavTopModalPopup::of(window);
    if (m_topModal)
        m_topModalChanged = connect(m_topModal, &OttavTopModalPopup::changed, this, &OttavModalCover::update);
    update();
}

void OttavModalCover::update()
{
    const bool covered = m_topModal && m_topModal->covers(m_item);
    if (covered == m_covered)
        return;
    m_covered = covered;
    Q_EMIT coveredChanged();
}
