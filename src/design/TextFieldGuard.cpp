/*
 * Watches one target item through an event filter and passes only that item's events to guard(),
 * which subclasses override; the base lets every event through.
 */
#include "design/TextFieldGuard.h"

TextFieldGuard::TextFieldGuard(QObject *parent)
    : QObject(parent)
{
}

void TextFieldGuard::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (target)
        target->installEventFilter(this);
    Q_EMIT targetChanged();
}

bool TextFieldGuard::guard(QEvent *)
{
    return false;
}

bool TextFieldGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    return guard(event);
}
