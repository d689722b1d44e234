#include "support/FrameCounter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <utility>

namespace {

constexpr int frameTimeoutMs = 5000;
const auto swapEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

FrameCounter &FrameCounter::of(QQuickWindow &window)
{
    if (auto *counter = window.findChild<FrameCounter *>(QString(), Qt::FindDirectChildrenOnly))
        return *counter;
    return *new FrameCounter(window);
}

FrameCounter::FrameCounter(QQuickWindow &window)
    : QObject(&window)
{
    // Direct: the threaded render loop emits these on its own thread, which
    // is where they are counted.
    connect(&window, &QQuickWindow::afterSynchronizing, this, &FrameCounter::synchronisedNow, Qt::DirectConnection);
    connect(&window, &QQuickWindow::beforeRendering, this, &FrameCounter::drawingStarted, Qt::DirectConnection);
    connect(&window, &QQuickWindow::afterRendering, this, &FrameCounter::drawingEnded, Qt::DirectConnection);
    connect(&window, &QQuickWindow::frameSwapped, this, &FrameCounter::swappedNow, Qt::DirectConnection);
}

bool FrameCounter::drawNext(QQuickWindow &window)
{
    FrameCounter &counter = of(window);
    // The main thread is not blocked in a synchronisation now, so whatever
    // it changed is taken in by a later one. A frame synchronised earlier
    // may still be on its way; it does not count.
    const quint64 before = counter.synchronised();
    window.update();
    return counter.waitForSwap([before] { return before; }, frameTimeoutMs);
}

void FrameCounter::stopWaiting()
{
    if (m_waiting)
        m_waiting->quit();
}

bool FrameCounter::waitForSwap(std::function<std::optional<quint64>()> after, int timeoutMs)
{
    QPointer<FrameCounter> waiting = this;
    QEventLoop loop;
    // Another wait for this window may begin inside this one (in a timer's
    // handler): it ends first, and this one is waited for again.
    const QPointer<QEventLoop> outer = std::exchange(m_waiting, &loop);
    std::function<std::optional<quint64>()> outerAfter = std::exchange(m_waitingAfter, std::move(after));
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!isWaitOver())
        loop.exec();
    // The window may have been closed and deleted meanwhile.
    bool over = false;
    if (waiting) {
        over = isWaitOver();
        m_waiting = outer;
        m_waitingAfter = std::move(outerAfter);
        if (outer && isWaitOver())
            outer->quit();
    }
    // As QTest::qWaitFor does: what was deleted later during the wait is
    // gone once it ends, whichever loop asked for the deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return over;
}

bool FrameCounter::event(QEvent *event)
{
    if (event->type() != swapEvent)
        return QObject::event(event);
    if (m_waiting && isWaitOver())
        m_waiting->quit();
    return true;
}

bool FrameCounter::isWaitOver() const
{
    const std::optional<quint64> after = m_waitingAfter ? m_waitingAfter() : std::nullopt;
    return after && swappedAfter(*after);
}

bool FrameCounter::swappedAfter(quint64 synchronisation) const
{
    return m_lastSwappedSynchronisation.load(std::memory_order_acquire) > synchronisation;
}

std::optional<FrameCounter::Clock::time_point> FrameCounter::firstSwapAfter(quint64 synchronisation) const
{
    std::optional<Clock::time_point> first;
    const quint64 last = swapped();
    for (quint64 swap = last; swap > 0 && last - swap < keptSwaps; --swap) {
        const Swap &kept = m_swaps[swap % keptSwaps];
        if (kept.synchronisation.load(std::memory_order_acquire) <= synchronisation)
            return first;
        first = Clock::time_point(Clock::duration(kept.at.load(std::memory_order_acquire)));
    }
    // Every swap kept came after it: the first may have been earlier still.
    return last < keptSwaps ? first : std::nullopt;
}

void FrameCounter::synchronisedNow()
{
    m_synchronised.fetch_add(1, std::memory_order_acq_rel);
}

void FrameCounter::drawingStarted()
{
    m_drawingSince = Clock::now();
}

void FrameCounter::drawingEnded()
{
    m_drawingNs.fetch_add((Clock::now() - m_drawingSince).count());
}

void FrameCounter::swappedNow()
{
    // Synchronisation and swap of a frame follow each other on this thread.
    const quint64 synchronisation = m_synchronised.load(std::memory_order_acquire);
    const quint64 swap = m_swapped.load(std::memory_order_relaxed) + 1;
    Swap &kept = m_swaps[swap % keptSwaps];
    kept.at.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    kept.synchronisation.store(synchronisation, std::memory_order_release);
    m_swapped.store(swap, std::memory_order_release);
    m_lastSwappedSynchronisation.store(synchronisation, std::memory_order_release);
    // To the counter itself, which outlives every swap of its window.
    QCoreApplication::postEvent(this, new QEvent(swapEvent));
}
