/*
 * Drives the main window through the real X server. The show function checks for the xcb platform
 * and places the window at the origin. The waitUntilStill function polls frames until an item
 * stops moving. The click, clickDelivered and drag functions map scene points to global screen
 * points for xdotool. The clickDelivered and drag functions install a PointerWatch first and
 * return only after the window's event filter saw the matching mouse event, while click, type and
 * key return as soon as xdotool exits.
 */
#include "window/support/RealWindow.h"

#include "support/app/ShownMainWindow.h"

#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// True while any ancestor is a StackView reporting busy, so the item may still be carried by a
// transition.
bool isStackSliding(QQuickItem *item)
{
    for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickStackView") && parent->property("busy").toBool())
            return true;
    }
    return false;
}

// What the window was handed of the pointer last, and where.
class PointerWatch : public QObject
{
public:
    explicit PointerWatch(QWindow *window) { window->installEventFilter(this); }

    bool waitFor(QEvent::Type type, QPointF scene) const
    {
        // Matches at whole pixels, as the filter stores rounded points; only the latest pointer
        // event is kept, so a later move or press replaces the one awaited.
        return QTest::qWaitFor([&] { return m_type == type && m_at == scene.toPoint(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            m_type = type;
            m_at = static_cast<QMouseEvent *>(event)->scenePosition().toPoint();
        }
        // Only observes: returning false lets every event reach the window as usual.
        return false;
    }

private:
    QEvent::Type m_type = QEvent::None;
    QPoint m_at;
};

bool xdotool(const QStringList &arguments)
{
    // Blocks until xdotool exits; a program that cannot start or exits nonzero both count as
    // failure.
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}

} // namespace

bool RealWindow::show(ShownMainWindow &window, QSize size)
{
    if (QGuiApplication::platformName() != u"xcb"_s) {
        ADD_FAILURE() << "run this program through tests/window/run-in-x11.sh";
        return false;
    }
    if (!window.load(size))
        return false;
    window.window()->setPosition(0, 0);
    const bool exposed = QTest::qWaitForWindowExposed(window.window());
    EXPECT_TRUE(exposed) << "the window never showed";
    return exposed;
}

bool RealWindow::waitUntilStill(ShownMainWindow &window, const QPointer<QQuickItem> &item, int timeoutMs)
{
    QRectF last;
    return QTest::qWaitFor(
        [&] {
            // Read before rendering, so a frame that finishes making items still leaves this poll
            // unsettled.
            const bool making = window.isMakingItems();
            window.renderFrame();
            // A destroyed item clears the QPointer, which ends the wait with success.
            if (!item)
                return true;
            const QRectF now = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // Stillness needs the same scene rect on two consecutive polls, since the first poll
            // compares against an empty rect.
            const bool still = !making && now == last && !isStackSliding(item);
            last = now;
            return still;
        },
        timeoutMs);
}

bool RealWindow::click(ShownMainWindow &window, QQuickItem *target, int button)
{
    if (!target || !window.renderFrame())
        return false;
    // toPoint rounds the centre. For example, a 101 by 40 item at scene 10,20 has its centre at
    // 60.5,40, which becomes 61,40 before mapping to global.
    const QPoint at = window.window()->mapToGlobal(
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    // --sync makes xdotool wait until the pointer has arrived before it clicks.
    return xdotool({u"mousemove"_s, u"--sync"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s,
                    QString::number(button)});
}

bool RealWindow::clickDelivered(ShownMainWindow &window, QPointF at)
{
    if (!window.renderFrame())
        return false;
    // Installed before the click, so the release cannot reach the window unwatched.
    const PointerWatch seen(window.window());
    const QPoint global = window.window()->mapToGlobal(at.toPoint());
    return xdotool({u"mousemove"_s, u"--sync"_s, QString::number(global.x()), QString::number(global.y()), u"click"_s,
                    u"1"_s})
        && seen.waitFor(QEvent::MouseButtonRelease, at);
}

bool RealWindow::drag(ShownMainWindow &window, QPointF from, QPointF to)
{
    if (!window.renderFrame())
        return false;
    const PointerWatch seen(window.window());
    const auto moveTo = [&](QPointF scene) {
        const QPoint global = window.window()->mapToGlobal(scene.toPoint());
        return QStringList{u"mousemove"_s, u"--sync"_s, QString::number(global.x()), QString::number(global.y())};
    };
    // Steps that each pass the drag distance; the press and the first go
    // to the X server together, as a quick hand moves, so that the window
    // sees the move before anything a held press would start.
    constexpr qreal stepLength = 20;
    // For example, a 50 pixel drag gives ceil(2.5) = 3 steps, to one third, two thirds and the
    // end. A zero-length drag still gets one step.
    const int steps = std::max(1, int(std::ceil(QLineF(from, to).length() / stepLength)));
    const auto point = [&](int step) { return from + (to - from) * step / steps; };
    bool dragged = xdotool(moveTo(from) << u"mousedown"_s << u"1"_s << moveTo(point(1)))
        && seen.waitFor(QEvent::MouseMove, point(1));
    // Each further step once the window had the one before: together they
    // would come as one move.
    for (int step = 2; dragged && step <= steps; ++step)
        dragged = xdotool(moveTo(point(step))) && seen.waitFor(QEvent::MouseMove, point(step));
    // The release is awaited at `to`, which is where the last step left the pointer.
    return dragged && xdotool({u"mouseup"_s, u"1"_s}) && seen.waitFor(QEvent::MouseButtonRelease, to);
}

bool RealWindow::type(const QString &text)
{
    // Types with 20 ms between characters.
    return xdotool({u"type"_s, u"--delay"_s, u"20"_s, text});
}

bool RealWindow::key(const QString &key)
{
    return xdotool({u"key"_s, key});
}
