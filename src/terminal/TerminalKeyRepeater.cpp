/*
 * Drives a held key through two scheduler timers. touchDown acts at once and arms a one-shot
 * delay, whose firing arms a repeating timer; exit or lift drops both.
 */
#include "terminal/TerminalKeyRepeater.h"

#include "common/TerminalRepeatScheduler.h"

TerminalKeyRepeater::TerminalKeyRepeater(std::function<void()> action, TerminalRepeatScheduler &scheduler)
    : m_action(std::move(action))
    , m_scheduler(scheduler)
{
}

void TerminalKeyRepeater::touchDown()
{
    m_action();
    waitToRepeat();
}

void TerminalKeyRepeater::touchDragEnter()
{
    waitToRepeat();
}

void TerminalKeyRepeater::touchDragExit()
{
    stop();
}

void TerminalKeyRepeater::touchUp()
{
    stop();
}

void TerminalKeyRepeater::waitToRepeat()
{
    // While either timer is set this does nothing, so re-entering the key never doubles the
    // timers.
    if (m_repeatTimer || m_initialTimer)
        return;
    m_initialTimer = m_scheduler.schedule(initialDelay, false, [this] { startRepeating(); });
}

void TerminalKeyRepeater::startRepeating()
{
    m_repeatTimer = m_scheduler.schedule(repeatInterval, true, [this] { m_action(); });
}

void TerminalKeyRepeater::stop()
{
    m_initialTimer.reset();
    m_repeatTimer.reset();
}
