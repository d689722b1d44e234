/*
 * Records, when remember() is called, an item, its Tab-chain neighbours on either side and the
 * items that hold it, up to the enclosing popup item or the window's content item. All of these
 * are guarded pointers, so a destroyed item later reads as null. nearestControl() then tries them
 * in order: the item itself, its two neighbours, and then each holder or the first Tab-taking
 * control inside it. When none of those can take the keyboard, it falls back to the outermost
 * holder. wasHeldBy() and hasLostItem() read the same record, and isCovered() asks the window's
 * OttavTopModalPopup.
 */
#include "design/OttavKeyboardTrail.h"

#include "design/OttavKeyboardKeeper.h"
#include "design/OttavTopModalPopup.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {

// A popup's own item, which holds its background and content.
bool isPopupItem(const QQuickItem *item)
{
    return item->inherits("QQuickPopupItem");
}

} // namespace

void OttavKeyboardTrail::remember(QQuickItem *item)
{
    // Makes sure the window's keeper exists before anything is recorded; the object returned is
    // not kept here.
    if (item && item->window())
        OttavKeyboardKeeper::of(item->window());
    // Each call replaces the earlier record; a null item leaves no holders, so nearestControl()
    // then returns null.
    m_holders.clear();
    m_item = item;
    m_hadItem = item != nullptr;
    m_after = item ? item->nextItemInFocusChain(true) : nullptr;
    m_before = item ? item->nextItemInFocusChain(false) : nullptr;
    const QQuickItem *content = item && item->window() ? item->window()->contentItem() : nullptr;
    for (QQuickItem *up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        m_holders.append(up);
        // The first popup item or content item met is included and ends the walk, so it becomes
        // the root; an item inside neither gets every ancestor.
        if (up == content || isPopupItem(up))
            break;
    }
}

QQuickItem *OttavKeyboardTrail::nearestControl() const
{
    // The root is the last holder; once it is destroyed or hidden, nothing in the record counts.
    QQuickItem *root = m_holders.isEmpty() ? nullptr : m_holders.constLast().data();
    if (!root || !root->isVisible())
        return nullptr;
    if (m_item && m_item->isVisible() && m_item->isEnabled() && root->isAncestorOf(m_item))
        return m_item;
    for (QQuickItem *neighbour : {m_after.data(), m_before.data()}) {
        if (takes(neighbour, root))
            return neighbour;
    }
    for (const QPointer<QQuickItem> &holder : m_holders) {
        if (!holder || !holder->isVisible())
            continue;
        if (takes(holder, root))
            return holder;
        if (QQuickItem *control = firstControlIn(holder); control && root->isAncestorOf(control))
            return control;
    }
    return root;
}

bool OttavKeyboardTrail::wasHeldBy(const QQuickItem *item) const
{
    // The last holder (the root) is left out: for holders [row, list, sheet], only row and list
    // give true.
    for (qsizetype i = 0; i + 1 < m_holders.size(); ++i) {
        if (m_holders.at(i) == item)
            return true;
    }
    return false;
}

bool OttavKeyboardTrail::isCovered(QQuickItem *item) const
{
    OttavTopModalPopup *top = item ? OttavTopModalPopup::of(item->window()) : nullptr;
    return top && top->covers(item);
}

bool OttavKeyboardTrail::takes(const QQuickItem *candidate, const QQuickItem *root)
{
    return candidate && candidate != root && candidate->isVisible() && candidate->isEnabled()
        && candidate->activeFocusOnTab() && root->isAncestorOf(candidate);
}

QQuickItem *OttavKeyboardTrail::firstControlIn(QQuickItem *holder)
{
    // The chain runs through the whole window and back to its start.
    QSet<QQuickItem *> seen;
    // The seen set ends the walk once the chain comes back round to an item already visited.
    for (QQuickItem *next = holder->nextItemInFocusChain(true); next && !seen.contains(next);
         next = next->nextItemInFocusChain(true)) {
        seen.insert(next);
        if (takes(next, holder))
            return next;
    }
    return nullptr;
}
