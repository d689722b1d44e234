#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QQmlIncubationController>

// Makes what QML creates asynchronously (a sheet's screen, a banner) in short
// steps on the main thread, with the event loop left to wait between them,
// so that a step and the frame drawn after it stay well within a frame's
// time even where the frame is drawn on the main thread too. Qt's own
// controller gives each step a third of a frame where frames are drawn on a
// render thread, and two thirds, with no wait between a step and the frame
// after it, where they are not. Made after the engine, it goes before it,
// and finishes then what is still being made.
class OttavIncubationController : public QObject, public QQmlIncubationController
{
public:
    // The engine's own controller must not be set yet: a window sets one
    // when it is created, unless the engine already has one.
    explicit OttavIncubationController(QQmlEngine &engine);
    ~OttavIncubationController() override;
    OttavIncubationController(const OttavIncubationController &) = delete;
    OttavIncubationController &operator=(const OttavIncubationController &) = delete;

protected:
    void incubatingObjectCountChanged(int incubatingObjectCount) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void scheduleStep();

    QQmlEngine &m_engine;
    QBasicTimer m_nextStep;
};
