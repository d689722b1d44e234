#include "support/MainThreadTurns.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>

#include <algorithm>
#include <thread>

#include <time.h>

namespace {

qint64 threadCpuNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

MainThreadTurns::MainThreadTurns()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    m_awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
        if (!m_turn.isValid()) {
            m_turn.start();
            m_turnCpuStartNs = threadCpuNs();
        }
    });
    m_aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
        if (m_turn.isValid()) {
            m_turnsNs.append(m_turn.nsecsElapsed());
            m_turnsCpuNs.append(threadCpuNs() - m_turnCpuStartNs);
        }
        m_turn.invalidate();
    });
}

MainThreadTurns::~MainThreadTurns()
{
    QObject::disconnect(m_awake);
    QObject::disconnect(m_aboutToBlock);
}

double MainThreadTurns::longestMs() const
{
    return m_turnsNs.isEmpty() ? 0 : double(*std::ranges::max_element(m_turnsNs)) / 1e6;
}

double MainThreadTurns::cpuOfLongestMs() const
{
    if (m_turnsNs.isEmpty())
        return 0;
    return double(m_turnsCpuNs[std::ranges::max_element(m_turnsNs) - m_turnsNs.begin()]) / 1e6;
}

double MainThreadTurns::percentileMs(double percent) const
{
    if (m_turnsNs.isEmpty())
        return 0;
    QList<qint64> sorted = m_turnsNs;
    std::ranges::sort(sorted);
    const auto index = std::min(sorted.size() - 1, qsizetype(double(sorted.size()) * percent / 100));
    return double(sorted[index]) / 1e6;
}

qsizetype MainThreadTurns::countLongerThan(double ms) const
{
    return std::ranges::count_if(m_turnsNs, [ms](qint64 turn) { return double(turn) / 1e6 > ms; });
}

void MainThreadTurns::runBeside(const std::function<void()> &work)
{
    QEventLoop loop;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}
