#include "app/OttavIncubationController.h"

#include <QQmlEngine>
#include <QTimerEvent>

namespace {

// How long one step may create objects for. An object with its own children
// is made whole, so a step can run over by the largest such object.
constexpr int stepMs = 2;
// The wait before the next step: about a third of a frame at 60 Hz, as Qt's
// own controller waits, so that input and frames are served in between.
constexpr int pauseMs = 5;

} // namespace

OttavIncubationController::OttavIncubationController(QQmlEngine &engine)
    : m_engine(engine)
{
    engine.setIncubationController(this);
}

OttavIncubationController::~OttavIncubationController()
{
    if (m_engine.incubationController() == this)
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
