#include "support/FrameCounter.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Enough waits that a race of the render thread with the waits' own
// receivers shows: each wait ends as the render thread swaps a frame, and
// the next frame follows at once, while the wait's objects go away.
constexpr int waits = 3000;

const QByteArray spinningWindow = R"(
import QtQuick
Window {
    width: 160; height: 160; visible: true
    Rectangle {
        anchors.centerIn: parent
        width: 80; height: 80; color: "teal"
        // Run by the render thread, which then draws frame after frame
        // without waiting for the main thread, as a busy indicator's does.
        RotationAnimator on rotation { from: 0; to: 360; duration: 700; loops: Animation.Infinite }
    }
    Rectangle {
        width: 20; height: 20; color: "orange"
        NumberAnimation on x { from: 0; to: 140; duration: 900; loops: Animation.Infinite }
    }
}
)";

} // namespace

// The wait every screen test makes between a change and its next tap, over
// and over on a window whose animation keeps the threaded render loop
// swapping frames: a signal spy made per wait, which the render thread calls
// into directly, missed frames (a wait came back empty) and could be called
// into after the wait had destroyed it (a crash).
TEST(FrameWait, OutlastsEverySwapOfAnAnimatedWindow)
{
    // Read when the first window is made, which is this one. Its updates
    // are served at once, so that the waits follow each other as fast as
    // the frames come.
    qputenv("QSG_RENDER_LOOP", "threaded");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    std::atomic<bool> swappedOffMainThread{false};
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(spinningWindow, QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    // Connected once, for the window's life, as the counter is.
    QObject::connect(
        window.get(), &QQuickWindow::frameSwapped, window.get(),
        [&swappedOffMainThread] {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                swappedOffMainThread = true;
        },
        Qt::DirectConnection);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (int wait = 0; wait < waits; ++wait)
        ASSERT_TRUE(FrameCounter::drawNext(*window)) << "no frame came for wait " << wait;
    EXPECT_TRUE(swappedOffMainThread) << "the frames were not drawn on a render thread of their own";
}
