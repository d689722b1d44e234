#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>


// The layer a window's popups (sheets, menus, alerts, dialogs, a picker's
// list) open into, followed as popups come and go: Qt puts a popup's item
// there when it opens.
class OttavWindowOverlay : public QObject
{
    Q_OBJECT

public:
    // Follows the window that `declaredIn` (a QML object) belongs to.
    explicit OttavWindowOverlay(QObject *declaredIn);

    QQuickWindow *window() const { return m_window; }
    // The window a QML object was declared in, through its parents; null
    // while it is in none.
    static QQuickWindow *enclosingWindow(QObject *object);
    // The items of the popups in the overlay, bottom first.
    QList<QQuickItem *> popupItems() const;

Q_SIGNALS:
    void popupsChanged();

private:
    void find();

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_overlay;
    QMetaObject::Connection m_overlayMade;
};
