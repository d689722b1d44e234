#pragma once

class QQuickItem;
class ShownMainWindow;

// The X server's own pointer, moved and clicked with xdotool: the path a
// person's click takes in a real window, which QTest's synthetic events
// skip.
namespace XPointer {

// A left click at the item's centre, once the window has drawn what
// changed; false when the item is not drawn or xdotool failed.
bool click(ShownMainWindow &window, QQuickItem *target);

} // namespace XPointer
