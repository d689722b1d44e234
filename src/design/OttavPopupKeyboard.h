#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

class OttavWindowOverlay;
class QQuickItem;
class QQuickWindow;

// Keeps the keys of an item that takes every key (a terminal) out of it
// while a popup (a menu, a sheet, an alert) is open over it. A popup that
// opens while the item holds the keyboard takes the keyboard, whether or
// not it asked for it, so that the arrows, Return and Escape act in the
// popup; Qt gives the keyboard back to the window's content, and so to the
// item, as the popup closes. Qt leaves the keyboard where it was for a
// popup that does not ask for it: keys pressed in such a menu went to the
// shell under it. Tool tips take nothing.
class OttavPopupKeyboard : public QObject
{
    Q_OBJECT

public:
    // Follows the popups of the holder's window, whichever it is shown in.
    explicit OttavPopupKeyboard(QQuickItem *holder);

    // Whether a popup other than a tool tip is open over the holder: a key
    // that reaches the holder then is not the holder's.
    bool isCovered() const;

private:
    void follow(QQuickWindow *window);
    void followPopups();
    void popupShown(QQuickItem *popupItem);
    bool covers(const QQuickItem *popupItem) const;

    QQuickItem *m_holder;
    QPointer<OttavWindowOverlay> m_overlay;
    QSet<QObject *> m_followed;
};
