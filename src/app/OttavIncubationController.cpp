#include "app/OttavIncubationController.h"

#include <QQmlEngine>
#include <QTimerEvent>

#include <atomic>

namespace {

// How long one step may create objects for. An object with its own children
// is made whole, so a step can run over by the largest such object.
constexpr int stepMs = 2;
// The wait before the next step: about a third of a frame at 60 Hz, as Qt's
// own controller waits, so that input and frames are served in between.
constexpr int pauseMs = 5;
// The most a quit spends finishing what is still being made.
constexpr int finishMs = 1000;

} // namespace

OttavIncubationController::OttavIncubationController(QQmlEngine &engine)
    : m_engine(engine)
{
    engine.setIncubationController(this);
}

OttavIncubationController::~OttavIncubationController()
{
    if (m_engine.incubationController() != this)
        return;
    // What is still being made when the app quits (a sheet, a banner, rows
    // of a list that a tunnel's traffic or a transfer keeps changing) is
    // finished here, and goes with whatever holds it: the engine, which
    // goes next, warns of every creation still under way ("There are still
    // "3" items in the process of being created at engine destruction").
    std::atomic<bool> finishing = true;
    incubateWhile(&finishing, finishMs);
    m_engine.setIncubationController(nullptr);
}

void OttavIncubationController::incubatingObjectCountChanged(int incubatingObjectCount)
{
    if (incubatingObjectCount > 0)
        scheduleStep();
}

void OttavIncubationController::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_nextStep.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_nextStep.stop();
    incubateFor(stepMs);
    if (incubatingObjectCount() > 0)
        scheduleStep();
}

void OttavIncubationController::scheduleStep()
{
    if (!m_nextStep.isActive())
        m_nextStep.start(pauseMs, this);
}
