#include "design/OttavModalCover.h"

#include "design/OttavWindowOverlay.h"

OttavModalCover::OttavModalCover(QObject *parent)
    : QObject(parent)
{
}

bool OttavModalCover::covers(QQuickItem *item) const
{
    return OttavWindowOverlay::isCovered(item);
}
