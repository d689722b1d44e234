#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class QQuickWindow;

// The frames a window has drawn, counted on the thread that draws them (the
// threaded render loop's own) and read on the main thread. A window has one,
// made the first time it is asked for and connected once, as the window's
// child: it is destroyed with the window, after the window has stopped
// rendering, so the render thread never calls into a counter that has gone.
// A receiver made and destroyed per wait (a signal spy) could be destroyed
// on the main thread while the render thread was calling into it.
class FrameCounter : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    static FrameCounter &of(QQuickWindow &window);
    // Asks `window` for a frame and waits until one that took in what
    // changed before the call has been swapped: laid out and shown, as a
    // person would see it before their next tap. False when none came.
    static bool drawNext(QQuickWindow &window);
    // Runs the event loop until a frame synchronised after the one that
    // `after` names has been swapped, asking it again at each swap (what it
    // names may come to be known only as the loop runs), or until
    // `timeoutMs` has passed; whether such a frame came. It never sleeps, as
    // QTest::qWaitFor does between its turns: a sleeping main thread holds
    // back both what it feeds and the synchronisation of the frame.
    bool waitForSwap(std::function<std::optional<quint64>()> after, int timeoutMs);
    // Ends the running wait, if one runs, at once: what it waited for will
    // not come (the connection that fed the window closed).
    void stopWaiting();

    // How often the scene has been synchronised with the items (while the
    // main thread waits), and how many frames have been swapped.
    quint64 synchronised() const { return m_synchronised.load(std::memory_order_acquire); }
    quint64 swapped() const { return m_swapped.load(std::memory_order_acquire); }
    // Whether a frame synchronised after the `synchronisation`th one has
    // been swapped.
    bool swappedAfter(quint64 synchronisation) const;
    // When the first such frame was swapped; empty while none was, or when
    // it was so many frames ago that it is no longer known.
    std::optional<Clock::time_point> firstSwapAfter(quint64 synchronisation) const;
    // The time the render thread spent drawing, over every frame so far.
    std::chrono::nanoseconds drawing() const { return std::chrono::nanoseconds(m_drawingNs.load()); }

protected:
    // A swap told to the main thread: ends the running wait once its frame
    // has come.
    bool event(QEvent *event) override;

private:
    explicit FrameCounter(QQuickWindow &window);

    void synchronisedNow();
    void drawingStarted();
    void drawingEnded();
    void swappedNow();

    // The last swaps, by swap number modulo their count: which
    // synchronisation each frame came from and when it was swapped.
    struct Swap
    {
        std::atomic<quint64> synchronisation{0};
        std::atomic<Clock::rep> at{0};
    };
    static constexpr std::size_t keptSwaps = 64;

    std::atomic<quint64> m_synchronised{0};
    std::atomic<quint64> m_swapped{0};
    std::atomic<quint64> m_lastSwappedSynchronisation{0};
    std::array<Swap, keptSwaps> m_swaps;
    std::atomic<Clock::rep> m_drawingNs{0};
    // Touched by the render thread alone.
    Clock::time_point m_drawingSince;
    // Whether the frame that the running wait is for has been swapped.
    bool isWaitOver() const;

    // Touched by the main thread alone: the running wait, if one runs, and
    // the synchronisation after which its frame comes.
    QPointer<QEventLoop> m_waiting;
    std::function<std::optional<quint64>()> m_waitingAfter;
};
