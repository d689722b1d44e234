/*
 * Lets QML ask whether an item lies under a window overlay; the answer comes entirely from
 * OttavWindowOverlay::isCovered.
 */
#include "model/OttavModalCover.h"

#include "model/OttavWindowOverlay.h"

OttavModalCover::OttavModalCover(QObject *parent)
    : QObject(parent)
{
}

bool OttavModalCover::covers(QQuickItem *item) const
{
    return OttavWindowOverlay::isCovered(item);
}
