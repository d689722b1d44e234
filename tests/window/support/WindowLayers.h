#pragma once

#include <QList>
#include <QString>

class QQuickItem;
class QQuickWindow;

// The popups (sheets, alerts, menus, dialogs) drawn over a window's own
// content, as items of its overlay.
namespace WindowLayers {

// The open popups, in the overlay's order.
QList<QQuickItem *> openPopupItems(QQuickWindow *window);
// The popup drawn on top, or null when only the window shows.
QQuickItem *topPopup(QQuickWindow *window);
// How many popups are open.
int openPopups(QQuickWindow *window);
// The object names of the open popups, in the overlay's order, joined by
// ", ": what a failed check names.
QString openPopupNames(QQuickWindow *window);

} // namespace WindowLayers
