#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QtQmlIntegration/qqmlintegration.h>

// Where one pane of the workspace (the host list or a session's terminal
// screen) is drawn.
namespace WorkspacePanePlacement {
Q_NAMESPACE
QML_ELEMENT

enum Placement {
    // Laid out but invisible and untouchable, so a hidden terminal keeps its
    // columns and rows: at full size, or as the half of a split it comes
    // back to (TerminalWorkspace::framePlacement).
    Hidden,
    Full,
    // Left half of a split.
    Leading,
    // Right half of a split.
    Trailing,
};
Q_ENUM_NS(Placement)

// Width of the gap between the two halves of a split. The divider and its
// grip lie in it, so they never cover a terminal's cells; odd, so that the
// one-pixel line runs down its middle on a whole pixel.
inline constexpr qreal splitGap = 7;

// The pane's frame in an area of `size` (negative sizes count as 0): hidden
// and full panes fill the area; the two halves of a split share the width
// less the gap between them. The halves start on whole pixels, so text in
// them stays sharp: the left one is rounded down and the right one takes
// the odd pixel.
QRectF frame(Placement placement, QSizeF size);

// Where the gap between the two halves of a split starts.
qreal splitGapX(QSizeF size);

inline bool isVisible(Placement placement) { return placement != Hidden; }

} // namespace WorkspacePanePlacement
