#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

class OttavWindowOverlay;
class QQuickItem;
class QQuickWindow;

// The modal popup (a sheet, a dialog, an alert) on top in one window,
// followed as popups open, close and change their modality: what lies under
// it, anywhere in the window, is covered. One per window, made by the first
// that asks for it.
class OttavTopModalPopup : public QObject
{
    Q_OBJECT

public:
    static OttavTopModalPopup *of(QQuickWindow *window);

    // Whether `item` lies under the top modal popup: one is open and does
    // not hold the item.
    bool covers(const QQuickItem *item) const;
    // The top modal popup's own item; null when none is open.
    QQuickItem *top() const { return m_top; }

Q_SIGNALS:
    // Popups opened, closed or changed their modality: what they cover may
    // have changed.
    void changed();

private:
    explicit OttavTopModalPopup(QQuickWindow *window);

    // Follows the popups that came into the overlay.
    void followPopups();
    Q_SLOT void findTop();

    QPointer<OttavWindowOverlay> m_overlay;
    QSet<QObject *> m_followed;
    QPointer<QQuickItem> m_top;
};
