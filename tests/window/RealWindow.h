#pragma once

#include <QSize>

class QQuickItem;
class ShownMainWindow;

// The app's main window on the real X11 display that run-in-x11.sh starts,
// and the X server's own pointer moved and clicked with xdotool: the path a
// person's click takes, which QTest's synthetic events skip.
namespace RealWindow {

// Loads the main window at `size` in the top-left corner of the screen and
// waits until it is shown; false (with a test failure) when the program
// was not run on the xcb platform or the window never showed.
bool show(ShownMainWindow &window, QSize size);

// A left click at the item's centre, once the window has drawn what
// changed; false when the item is not drawn or xdotool failed.
bool click(ShownMainWindow &window, QQuickItem *target);

} // namespace RealWindow
