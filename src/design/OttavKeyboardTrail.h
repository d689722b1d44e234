#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

// Where the keyboard can go back to when what had it is gone. Remembered as
// a popup opens: the item's neighbours on the Tab chain and the items that
// hold it, up to the sheet (or the window) it lies in. A menu's Delete can
// take the row whose button opened the menu, and the keyboard then fell
// behind the open sheet; it goes instead to the nearest control that is
// still there in the same sheet, or to the sheet itself.
class OttavKeyboardTrail : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    Q_INVOKABLE void remember(QQuickItem *item);
    // The remembered item while it can still take the keyboard, or else
    // the control nearest it that can, within the sheet or window that held
    // it; that sheet's own item when no control in it can; null when the
    // sheet has gone.
    Q_INVOKABLE QQuickItem *nearestControl() const;
    // Whether the remembered item has been destroyed since (its row deleted).
    bool hasLostItem() const { return m_hadItem && !m_item; }
    // Whether `item` held the remembered one, below the sheet or window (a
    // list whose rows were made anew keeps the keyboard itself).
    bool wasHeldBy(const QQuickItem *item) const;
    // Whether `item` lies under an open modal popup that does not hold it:
    // the keyboard there is behind what the person sees.
    Q_INVOKABLE bool isCovered(QQuickItem *item) const;

    // The first control in `holder`, on the window's Tab chain, that can
    // take the keyboard now; null when none can.
    static QQuickItem *firstControlIn(QQuickItem *holder);

private:
    static bool takes(const QQuickItem *candidate, const QQuickItem *root);

    QPointer<QQuickItem> m_item;
    bool m_hadItem = false;
    QPointer<QQuickItem> m_after;
    QPointer<QQuickItem> m_before;
    // The items holding the remembered one, the nearest first; the last is
    // the sheet's own item or the window's content.
    QList<QPointer<QQuickItem>> m_holders;
};
