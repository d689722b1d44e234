/*
 * Finds popups by scanning the content item's direct children for QQuickOverlay layers and
 * collecting each visible QQuickPopupItem under them. The other functions derive the top popup,
 * the count and the names from that list, so each call walks the tree anew.
 */
#include "window/support/WindowLayers.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

QList<QQuickItem *> WindowLayers::openPopupItems(QQuickWindow *window)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *popup : layer->childItems()) {
            if (popup->inherits("QQuickPopupItem") && popup->isVisible())
                shown << popup;
        }
    }
    return shown;
}

QQuickItem *WindowLayers::topPopup(QQuickWindow *window)
{
    QQuickItem *top = nullptr;
    for (QQuickItem *popup : openPopupItems(window)) {
        // Using >= lets a later popup of equal z win, so on ties the last in overlay order is on
        // top.
        if (!top || popup->z() >= top->z())
            top = popup;
    }
    return top;
}

int WindowLayers::openPopups(QQuickWindow *window)
{
    return int(openPopupItems(window).size());
}

QString WindowLayers::openPopupNames(QQuickWindow *window)
{
    QStringList names;
    for (QQuickItem *popup : openPopupItems(window))
        names << popup->parent()->objectName();
    return names.join(u", ");
}
