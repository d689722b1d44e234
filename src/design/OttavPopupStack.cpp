#include "design/OttavPopupStack.h"

#include "design/OttavWindowOverlay.h"

#include <QQuickItem>

#include <algorithm>
#include <utility>

OttavPopupStack::OttavPopupStack(QObject *parent)
    : QObject(parent)
{
}

void OttavPopupStack::componentComplete()
{
    m_overlay = new OttavWindowOverlay(this);
    connect(m_overlay, &OttavWindowOverlay::popupsChanged, this, &OttavPopupStack::scheduleRestack);
    restack();
}

void OttavPopupStack::scheduleRestack()
{
    // After the change, never within it: popups come and go as their owners
    // are torn down (a closing session, the closing window), and a popup
    // whose modality changed then built its dimmer in a context or overlay
    // being torn down (the window crashed on the next pointer move, or hung
    // as it closed).
    if (std::exchange(m_restackPending, true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        m_restackPending = false;
        restack();
    }, Qt::QueuedConnection);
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
            connect(item, &QQuickItem::visibleChanged, this, &OttavPopupStack::scheduleRestack);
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
