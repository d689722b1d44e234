#include "design/OttavKeyboardKeeper.h"

#include "design/OttavInputSource.h"
#include "design/OttavKeyboardTrail.h"
#include "design/OttavTopModalPopup.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <utility>

OttavKeyboardKeeper *OttavKeyboardKeeper::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    auto *made = window->findChild<OttavKeyboardKeeper *>(QString(), Qt::FindDirectChildrenOnly);
    return made ? made : new OttavKeyboardKeeper(window);
}

OttavKeyboardKeeper::OttavKeyboardKeeper(QQuickWindow *window)
    : QObject(window)
    , m_window(window)
    , m_topModal(OttavTopModalPopup::of(window))
{
    connect(window, &QQuickWindow::activeFocusItemChanged, this, [this] {
        m_focused.append(m_window->activeFocusItem());
        follow();
    });
    connect(m_topModal, &OttavTopModalPopup::changed, this, &OttavKeyboardKeeper::follow);
    m_focused.append(window->activeFocusItem());
    follow();
}

QQuickItem *OttavKeyboardKeeper::keyboardPopup() const
{
    // A popup that does not ask for the keyboard (a picker's list, whose
    // box keeps it) leaves it where it is.
    QQuickItem *top = m_topModal ? m_topModal->top() : nullptr;
    return top && top->parent() && top->parent()->property("focus").toBool() ? top : nullptr;
}

QQuickItem *OttavKeyboardKeeper::popupItemHolding(QQuickItem *item)
{
    // The popup's own item, which holds its background and content (whose
    // QObject parent is the popup too).
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickPopupItem"))
            return up;
    }
    return nullptr;
}

OttavKeyboardTrail *OttavKeyboardKeeper::trailOf(QQuickItem *popupItem, bool make)
{
    auto *trail = popupItem->findChild<OttavKeyboardTrail *>(QString(), Qt::FindDirectChildrenOnly);
    if (trail || !make)
        return trail;
    // One opening's: the popup's next content is made anew.
    trail = new OttavKeyboardTrail(popupItem);
    connect(popupItem, &QQuickItem::visibleChanged, trail, [trail, popupItem] {
        if (!popupItem->isVisible())
            trail->deleteLater();
    });
    return trail;
}

void OttavKeyboardKeeper::follow()
{
    // Looked at once the turn is over: a popup closing or opening moves the
    // keyboard in steps (and a window being torn down takes its items
    // away), and only where it comes to rest counts.
    if (m_takeBackPosted)
        return;
    m_takeBackPosted = true;
    QTimer::singleShot(0, this, &OttavKeyboardKeeper::takeBack);
}

void OttavKeyboardKeeper::takeBack()
{
    m_takeBackPosted = false;
    QQuickItem *top = keyboardPopup();
    // The control that had the keyboard in the popup on top has been
    // destroyed while another popup covered it (its row deleted, with the
    // menu that deleted it): Qt hands the keyboard to whatever the popup's
    // focus scope holds, or to the window, and it goes to the nearest
    // control instead, unless what held the control has it.
    // Only as the popup over it went away: a list whose rows are made anew
    // while it shows (a folder opened) puts the keyboard back itself.
    const bool uncovered = top != m_lastTop;
    m_lastTop = top;
    OttavKeyboardTrail *trail = top ? trailOf(top, false) : nullptr;
    const bool lost = uncovered && trail && trail->hasLostItem() && !trail->wasHeldBy(m_window->activeFocusItem());
    QQuickItem *nearest = trail ? trail->nearestControl() : nullptr;
    // Each popup remembers where the keyboard was last in it, even where
    // it moved on within the same turn (Tab to a button, Return on it).
    for (const QPointer<QQuickItem> &seen : std::exchange(m_focused, {})) {
        QQuickItem *popupItem = seen ? popupItemHolding(seen) : nullptr;
        if (popupItem)
            trailOf(popupItem, true)->remember(seen);
    }
    QQuickItem *focused = m_window->activeFocusItem();
    if (!top || (top->isAncestorOf(focused) && !(lost && nearest && nearest != top)))
        return;
    if (nearest == top)
        nearest = nullptr;
    // The popup's own item has it as the popup opens, until its content
    // takes it: only a keyboard that had been further in is brought back.
    if (focused == top && !nearest)
        return;
    QQuickItem *target = nearest ? nearest : OttavKeyboardTrail::firstControlIn(top);
    if (!target)
        target = top;
    if (target == focused)
        return;
    target->forceActiveFocus(OttavInputSource::instance()->isFromKeyboard() ? Qt::TabFocusReason
                                                                            : Qt::PopupFocusReason);
}
