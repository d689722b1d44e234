#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class TerminalRepeatScheduler;

// Repeats the action of a held accessory key: once on touch down, again
// after 0.4 s, then every 0.05 s until the finger lifts or leaves the key.
// Moving back onto the key resumes repeating after another 0.4 s.
class TerminalKeyRepeater
{
public:
    static constexpr std::chrono::milliseconds initialDelay{400};
    static constexpr std::chrono::milliseconds repeatInterval{50};

    TerminalKeyRepeater(std::function<void()> action, TerminalRepeatScheduler &scheduler);

    void touchDown();
    void touchDragEnter();
    // Also for a cancelled touch.
    void touchDragExit();
    void touchUp();

    bool isIdle() const { return !m_initialTimer && !m_repeatTimer; }

private:
    void waitToRepeat();
    void startRepeating();
    void stop();

    std::function<void()> m_action;
    TerminalRepeatScheduler &m_scheduler;
    // Stays set once it has fired, until the key is let go.
    std::unique_ptr<QObject> m_initialTimer;
    std::unique_ptr<QObject> m_repeatTimer;
};
