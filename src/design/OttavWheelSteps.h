#pragma once

#include <QObject>

class QQuickItem;
class QWheelEvent;

// Scrolls every list, sheet and form of the app by a mouse wheel's
// notches: each notch moves the view by a fixed step at once, and the view
// stops with the wheel. Qt's own flickables turn each notch into a flick
// that went on moving for most of a second after the last one, so that a
// click meant for a control landed on whatever had come under the pointer
// meanwhile. Touchpads (which send pixel deltas, in phases) and fingers
// keep Qt's own scrolling and its momentum. A view already at its end in
// the wheel's direction leaves the notch to the view around it. One for the
// whole app: an event filter on the application, made as the application
// is.
class OttavWheelSteps : public QObject
{
    Q_OBJECT

public:
    static void install();

    // How far one notch moves a view, in pixels.
    static constexpr qreal pixelsPerNotch = 60;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;

    // Whether the notch moved the view; false when it could not move.
    static bool scroll(QQuickItem *flickable, const QWheelEvent &wheel);
};
