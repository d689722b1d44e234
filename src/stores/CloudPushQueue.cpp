#include "stores/CloudPushQueue.h"

#include <QMutexLocker>

CloudPushQueue::CloudPushQueue()
{
    // One thread keeps the pushes in order; the pool starts them first in,
    // first out.
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
}

void CloudPushQueue::enqueue(std::function<void()> push)
{
    const quint64 ticket = ++m_issued;
    m_pool.start([this, ticket, push = std::move(push)] { apply(ticket, push); });
}

void CloudPushQueue::runNow(const std::function<void()> &push)
{
    apply(++m_issued, push);
}

void CloudPushQueue::post(std::function<void()> work)
{
    m_pool.start(std::move(work));
}

void CloudPushQueue::apply(quint64 ticket, const std::function<void()> &push)
{
    QMutexLocker lock(&m_mutex);
    if (ticket < m_applied)
        return;
    push();
    m_applied = ticket;
}
