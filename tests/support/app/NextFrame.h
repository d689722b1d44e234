#pragma once

class QQuickWindow;

// Asks `window` for a frame and waits until it has been drawn: what changed
// is laid out and shown, as a person would see it before their next tap.
// False when no frame came.
bool drawNextFrame(QQuickWindow &window);
