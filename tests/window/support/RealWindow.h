#pragma once

#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>

#include <QQuickItem>

class ShownMainWindow;

// The app's main window on the real X11 display that run-in-x11.sh starts,
// and the X server's own pointer and keyboard driven with xdotool: the path
// a person's click or key takes, which QTest's synthetic events skip.
namespace RealWindow {

// Loads the main window at `size` in the top-left corner of the screen and
// waits until it is shown; false (with a test failure) when the program
// was not run on the xcb platform or the window never showed.
bool show(ShownMainWindow &window, QSize size);

// Waits until nothing is being made and the item stays where the last
// frame drew it, out of any sliding stack: where a person's press lands.
// True also when the item went meanwhile; false when it kept moving.
bool waitUntilStill(ShownMainWindow &window, const QPointer<QQuickItem> &item, int timeoutMs = 10000);

// A click of the pointer's button (1 left, 3 right) at the item's centre,
// once the window has drawn what changed; false when the item is not drawn
// or xdotool failed.
bool click(ShownMainWindow &window, QQuickItem *target, int button = 1);

// A click of the left button at `at` (a point in the window's scene) that
// returns once the window has had its release: whatever the click does at
// once is done by then. False when xdotool failed or the window never had
// the release.
bool clickDelivered(ShownMainWindow &window, QPointF at);

// A press of the left button at `from` that moves to `to` in steps and lets
// go there (points in the window's scene), once the window has drawn what
// changed: a person's drag or swipe. Returns once the window has had the
// release; false when xdotool failed or the window never had a step.
bool drag(ShownMainWindow &window, QPointF from, QPointF to);

// Text typed, and a key pressed by its X name ("Return", "ctrl+a"), on the
// X server's keyboard, into the window that has the focus.
bool type(const QString &text);
bool key(const QString &key);

} // namespace RealWindow
