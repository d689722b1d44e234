/*
 * Computes pane frames within an area, treating negative sizes as zero.
 */
#include "app/WorkspacePanePlacement.h"

#include <algorithm>
#include <cmath>

namespace WorkspacePanePlacement {

namespace {

qreal nonNegative(qreal value)
{
    return std::max<qreal>(value, 0);
}

} // namespace

qreal splitGapX(QSizeF size)
{
    return std::floor(nonNegative((nonNegative(size.width()) - splitGap) / 2));
}

QRectF frame(Placement placement, QSizeF size)
{
    const qreal width = nonNegative(size.width());
    const qreal height = nonNegative(size.height());
    const qreal leadingWidth = splitGapX(size);
    switch (placement) {
    case Leading:
        return {0, 0, leadingWidth, height};
    case Trailing:
        // For a width of 1000, the gap starts at floor((1000 - 7) / 2) = 496, so the right half
        // starts at 503 and is 497 wide.
        return {leadingWidth + splitGap, 0, nonNegative(width - leadingWidth - splitGap), height};
    case Hidden:
    case Full:
        break;
    }
    return {0, 0, width, height};
}

} // namespace WorkspacePanePlacement
