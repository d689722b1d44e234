#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class OttavKeyboardTrail;
class OttavTopModalPopup;
class QQuickItem;
class QQuickWindow;

// Keeps the keyboard in the modal popup on top of one window (a sheet, a
// menu, an alert) that asked for it. Whatever takes away the control that
// had it there (a menu's Delete takes the row, and the menu with it, before
// the menu could give the keyboard back), the keyboard fell behind the
// popup, where Tab walked the page behind and Escape did nothing. When it
// lands behind the popup or nowhere, it goes, on the next turn, to the
// control nearest the one it had in the popup, or to the popup's first
// control, or to the popup itself; with a ring while the keys are in use.
// One per window, made by the first popup that asks for it.
class OttavKeyboardKeeper : public QObject
{
    Q_OBJECT

public:
    static OttavKeyboardKeeper *of(QQuickWindow *window);

private:
    explicit OttavKeyboardKeeper(QQuickWindow *window);

    void follow();
    // Remembers where the keyboard is in the popup on top, or brings it
    // back there.
    void takeBack();
    QQuickItem *keyboardPopup() const;

    // Where the keyboard was last in the popup: a trail that lives with
    // the popup's item.
    static OttavKeyboardTrail *trailOf(QQuickItem *popupItem, bool make);
    // The item of the popup that holds `item`; null outside popups.
    static QQuickItem *popupItemHolding(QQuickItem *item);

    QQuickWindow *m_window;
    QPointer<OttavTopModalPopup> m_topModal;
    bool m_takeBackPosted = false;
    // The popup on top at the last look.
    QPointer<QQuickItem> m_lastTop;
    // What had the keyboard since the last look, in turn.
    QList<QPointer<QQuickItem>> m_focused;
};
