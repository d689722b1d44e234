/*
 * Clicks a Quick item by moving the X server's pointer to its centre with xdotool, after the
 * window has rendered a frame.
 */
#include "XPointer.h"

#include "support/ShownMainWindow.h"

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

bool XPointer::click(ShownMainWindow &window, QQuickItem *target)
{
    if (!target || !window.renderFrame())
        return false;
    // Half the width and height is mapped from item to scene, then to global screen coordinates,
    // which xdotool expects.
    const QPoint at = window.window()->mapToGlobal(
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    const int exitCode = QProcess::execute(u"xdotool"_s, {u"mousemove"_s, u"--sync"_s, QString::number(at.x()),
                                                         QString::number(at.y()), u"click"_s, u"1"_s});
    return exitCode == 0;
}
