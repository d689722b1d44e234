#include "design/OttavWheelSteps.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A mouse wheel's notch: a whole step of the angle, no pixel delta and no
// phase (a touchpad's scroll has both).
constexpr int anglePerNotch = 120;

bool isMouseWheel(const QWheelEvent &wheel)
{
    return wheel.phase() == Qt::NoScrollPhase && wheel.pixelDelta().isNull() && !wheel.angleDelta().isNull();
}

// Flickable.flickableDirection: AutoFlickDirection follows the content's
// size against the view's.
enum FlickDirection { autoFlick, horizontalFlick, verticalFlick, bothFlick };

bool movesAlong(const QQuickItem *flickable, bool vertical)
{
    const int direction = flickable->property("flickableDirection").toInt();
    if (direction == bothFlick || direction == (vertical ? verticalFlick : horizontalFlick))
        return true;
    if (direction != autoFlick)
        return false;
    return vertical ? flickable->property("contentHeight").toReal() != flickable->height()
                    : flickable->property("contentWidth").toReal() != flickable->width();
}

// The new place of the content along one axis, kept within its bounds.
qreal steppedPosition(const QQuickItem *flickable, bool vertical, qreal by)
{
    const char *position = vertical ? "contentY" : "contentX";
    const qreal origin = flickable->property(vertical ? "originY" : "originX").toReal();
    const qreal before = flickable->property(vertical ? "topMargin" : "leftMargin").toReal();
    const qreal after = flickable->property(vertical ? "bottomMargin" : "rightMargin").toReal();
    const qreal content = flickable->property(vertical ? "contentHeight" : "contentWidth").toReal();
    const qreal view = vertical ? flickable->height() : flickable->width();
    const qreal first = origin - before;
    const qreal last = std::max(first, origin + content + after - view);
    return std::clamp(flickable->property(position).toReal() + by, first, last);
}

} // namespace

void OttavWheelSteps::install()
{
    static OttavWheelSteps *steps = nullptr;
    if (steps)
        return;
    steps = new OttavWheelSteps(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(steps);
}

bool OttavWheelSteps::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched->inherits("QQuickFlickable"))
        return QObject::eventFilter(watched, event);
    auto *flickable = static_cast<QQuickItem *>(watched);
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!isMouseWheel(*wheel) || !flickable->property("interactive").toBool())
        return QObject::eventFilter(watched, event);
    // Taken here either way: a view that cannot move leaves the notch to
    // the one around it, as Qt's own does.
    const bool moved = scroll(flickable, *wheel);
    wheel->setAccepted(moved);
    return true;
}

bool OttavWheelSteps::scroll(QQuickItem *flickable, const QWheelEvent &wheel)
{
    // Each axis of the wheel moves its own axis of the view, as Qt's own.
    const QPoint angle = wheel.angleDelta();
    const bool vertical = movesAlong(flickable, true);
    const bool horizontal = movesAlong(flickable, false);
    bool moved = false;
    for (const bool alongY : {true, false}) {
        const int notches = alongY ? angle.y() : angle.x();
        if (notches == 0 || !(alongY ? vertical : horizontal))
            continue;
        const char *position = alongY ? "contentY" : "contentX";
        const qreal target = steppedPosition(flickable, alongY, -notches * pixelsPerNotch / anglePerNotch);
        if (qFuzzyCompare(target + 1, flickable->property(position).toReal() + 1))
            continue;
        // A flick still running (from a finger) would carry the view on.
        QMetaObject::invokeMethod(flickable, "cancelFlick");
        flickable->setProperty(position, target);
        moved = true;
    }
    // Told as a move of the person's, which ends with the notch: what
    // follows a view until the person scrolls it lets go.
    if (moved) {
        QMetaObject::invokeMethod(flickable, "movementStarted");
        QMetaObject::invokeMethod(flickable, "movementEnded");
    }
    return moved;
}
