#include "design/OttavPopupStack.h"

#include "design/OttavWindowOverlay.h"

#include <QQuickItem>

#include <algorithm>

OttavPopupStack::OttavPopupStack(QObject *parent)
    : QObject(parent)
{
}

void OttavPopupStack::componentComplete()
{
    m_overlay = new OttavWindowOverlay(this);
    connect(m_overlay, &OttavWindowOverlay::popupsChanged, this, &OttavPopupStack::restack);
    restack();
}

void OttavPopupStack::restack()
{
    // The overlay holds each open popup's item (its QObject parent is the
    // popup) and the dimmers; later items and higher z lie on top.
    QList<QQuickItem *> items = m_overlay ? m_overlay->popupItems() : QList<QQuickItem *>();
    std::stable_sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    QList<QObject *> modal;
    for (QQuickItem *item : items) {
        QObject *popup = item->parent();
        if (!popup || !popup->inherits("QQuickPopup"))
            continue;
        if (!m_declaredModal.contains(popup)) {
            m_declaredModal.insert(popup, popup->property("modal").toBool());
            connect(item, &QQuickItem::visibleChanged, this, &OttavPopupStack::restack);
            connect(popup, &QObject::destroyed, this, [this, popup] { m_declaredModal.remove(popup); });
        }
        if (item->isVisible() && m_declaredModal.value(popup))
            modal.append(popup);
    }
    for (auto seen = m_declaredModal.cbegin(); seen != m_declaredModal.cend(); ++seen) {
        const bool open = modal.contains(seen.key());
        seen.key()->setProperty("modal", open ? seen.key() == modal.last() : seen.value());
    }
}
