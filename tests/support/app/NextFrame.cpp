#include "support/app/NextFrame.h"

#include <QObject>
#include <QQuickWindow>
#include <QTest>

bool drawNextFrame(QQuickWindow &window)
{
    // Heard on this thread, through a queued connection: the render thread
    // swaps the frames, and a receiver called there directly (a signal spy)
    // could be going away here at the end of this call while the next frame
    // was swapped, which crashed the window tests.
    QObject listener;
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &listener, [&swapped] { swapped = true; },
                     Qt::QueuedConnection);
    window.update();
    return QTest::qWaitFor([&] { return swapped; });
}
