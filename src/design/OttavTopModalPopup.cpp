/*
 * There is one tracker per window, found as the window's direct child or made by the first call.
 * It watches the overlay's popup items and connects each new popup's visibility and modal notify
 * to findTop(), which picks the visible modal popup on top. covers() reads that result, and
 * changed fires after every recount.
 */
#include "design/OttavTopModalPopup.h"

#include "design/OttavWindowOverlay.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>

OttavTopModalPopup *OttavTopModalPopup::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    // The window is the QObject parent, so the tracker lives as long as its window and is found
    // again on later calls.
    auto *made = window->findChild<OttavTopModalPopup *>(QString(), Qt::FindDirectChildrenOnly);
    return made ? made : new OttavTopModalPopup(window);
}

OttavTopModalPopup::OttavTopModalPopup(QQuickWindow *window)
    : QObject(window)
{
    m_overlay = new OttavWindowOverlay(this);
    connect(m_overlay, &OttavWindowOverlay::popupsChanged, this, &OttavTopModalPopup::followPopups);
    followPopups();
}

bool OttavTopModalPopup::covers(const QQuickItem *item) const
{
    // No open modal popup means nothing is covered; an item inside the top popup is not covered
    // either.
    return m_top && !m_top->isAncestorOf(item);
}

void OttavTopModalPopup::followPopups()
{
    // The overlay holds each open popup's item, whose QObject parent is the
    // popup. Popups are private types of Qt's: their modality is followed
    // through the property's notify signal.
    const QMetaMethod refind = staticMetaObject.method(staticMetaObject.indexOfSlot("findTop()"));
    for (QQuickItem *popupItem : m_overlay->popupItems()) {
        QObject *popup = popupItem->parent();
        if (!popup || !popup->inherits("QQuickPopup") || m_followed.contains(popup))
            continue;
        m_followed.insert(popup);
        connect(popupItem, &QQuickItem::visibleChanged, this, &OttavTopModalPopup::findTop);
        const QMetaProperty modal = popup->metaObject()->property(popup->metaObject()->indexOfProperty("modal"));
        connect(popup, modal.notifySignal(), this, refind);
        // Removed on destruction, so a later popup at the same address is followed again.
        connect(popup, &QObject::destroyed, this, [this, popup] { m_followed.remove(popup); });
    }
    findTop();
}

void OttavTopModalPopup::findTop()
{
    // Later items and higher z lie on top.
    QQuickItem *top = nullptr;
    for (QQuickItem *popupItem : m_overlay->popupItems()) {
        QObject *popup = popupItem->parent();
        if (!popupItem->isVisible() || !popup || !popup->inherits("QQuickPopup") || !popup->property("modal").toBool())
            continue;
        // With equal z, the later item wins: of two popups at z 1, the second is taken.
        if (!top || popupItem->z() >= top->z())
            top = popupItem;
    }
    m_top = top;
    // This is emitted even when the top popup stays the same.
    Q_EMIT changed();
}
