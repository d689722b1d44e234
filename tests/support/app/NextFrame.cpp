#include "support/app/NextFrame.h"

#include <QQuickWindow>
#include <QSignalSpy>

bool drawNextFrame(QQuickWindow &window)
{
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.update();
    return frames.wait();
}
