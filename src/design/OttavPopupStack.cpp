#include "design/OttavPopupStack.h"

#include "design/OttavWindowOverlay.h"

#include <QMetaProperty>
#include <QQuickItem>

#include <algorithm>
#include <iterator>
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
        if (!m_declared.contains(popup)) {
            m_declared.insert(popup, {popup->property("modal").toBool(), popup->property("dim").toBool()});
            connect(item, &QQuickItem::visibleChanged, this, &OttavPopupStack::scheduleRestack);
            connect(popup, &QObject::destroyed, this, [this, popup] { m_declared.remove(popup); });
        }
        if (item->isVisible() && m_declared.value(popup).isModal)
            modal.append(popup);
    }
    keepDimmed(dimmedUnderTop(modal));
    for (auto seen = m_declared.cbegin(); seen != m_declared.cend(); ++seen) {
        const bool open = modal.contains(seen.key());
        seen.key()->setProperty("modal", open ? seen.key() == modal.last() : seen.value().isModal);
    }
}

QObject *OttavPopupStack::dimmedUnderTop(const QList<QObject *> &modal) const
{
    if (modal.isEmpty() || m_declared.value(modal.last()).dims)
        return nullptr;
    for (auto below = std::next(modal.crbegin()); below != modal.crend(); ++below) {
        if (m_declared.value(*below).dims)
            return *below;
    }
    return nullptr;
}

void OttavPopupStack::keepDimmed(QObject *popup)
{
    if (popup == m_keptDimmed)
        return;
    // Left to follow its modality again (Qt dims a modal popup).
    if (m_keptDimmed) {
        const QMetaObject *type = m_keptDimmed->metaObject();
        type->property(type->indexOfProperty("dim")).reset(m_keptDimmed);
    }
    m_keptDimmed = popup;
    // Set before its modality is taken: its dimmer stays, drawn as the
    // modeless one its type gives.
    if (popup)
        popup->setProperty("dim", true);
}
