#include "design/OttavPopupKeyboard.h"

#include "design/OttavWindowOverlay.h"

#include <QQuickItem>
#include <QQuickWindow>

OttavPopupKeyboard::OttavPopupKeyboard(QQuickItem *holder)
    : QObject(holder)
    , m_holder(holder)
{
    connect(holder, &QQuickItem::windowChanged, this, &OttavPopupKeyboard::follow);
    follow(holder->window());
}

bool OttavPopupKeyboard::isCovered() const
{
    if (!m_overlay)
        return false;
    const QList<QQuickItem *> popupItems = m_overlay->popupItems();
    return std::any_of(popupItems.cbegin(), popupItems.cend(),
                       [this](const QQuickItem *popupItem) { return covers(popupItem); });
}

void OttavPopupKeyboard::follow(QQuickWindow *window)
{
    delete m_overlay;
    m_followed.clear();
    if (!window)
        return;
    m_overlay = new OttavWindowOverlay(this);
    connect(m_overlay, &OttavWindowOverlay::popupsChanged, this, &OttavPopupKeyboard::followPopups);
    followPopups();
}

void OttavPopupKeyboard::followPopups()
{
    // The overlay holds each open popup's item, whose QObject parent is the
    // popup; an item comes back there each time its popup opens.
    for (QQuickItem *popupItem : m_overlay->popupItems()) {
        QObject *popup = popupItem->parent();
        if (!popup || m_followed.contains(popup))
            continue;
        m_followed.insert(popup);
        QPointer<QQuickItem> item(popupItem);
        connect(popupItem, &QQuickItem::visibleChanged, this, [this, item] {
            if (item)
                popupShown(item);
        });
        connect(popup, &QObject::destroyed, this, [this, popup] { m_followed.remove(popup); });
        popupShown(popupItem);
    }
}

void OttavPopupKeyboard::popupShown(QQuickItem *popupItem)
{
    if (!covers(popupItem) || !m_holder->hasActiveFocus())
        return;
    // A popup that has the keyboard when it closes gives it back only when
    // it asked for it.
    popupItem->parent()->setProperty("focus", true);
    popupItem->forceActiveFocus(Qt::PopupFocusReason);
}

bool OttavPopupKeyboard::covers(const QQuickItem *popupItem) const
{
    const QObject *popup = popupItem->parent();
    return popupItem->isVisible() && popup && popup->inherits("QQuickPopup") && !popup->inherits("QQuickToolTip")
        && !popupItem->isAncestorOf(m_holder);
}
