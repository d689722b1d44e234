#include "ssh/SFTPProgressRelay.h"

#include "ssh/SSHCancellation.h"

#include <QThread>

#include <atomic>

struct SFTPProgressRelay::State
{
    QObject *context;
    std::shared_ptr<SSHCancellation> cancellation;
    Handler handler;
    // Worker thread only.
    quint64 sent = 0;
    std::atomic<quint64> returned = 0;
};

SFTPProgressRelay::SFTPProgressRelay(QObject *context, std::shared_ptr<SSHCancellation> cancellation,
                                     Handler handler)
{
    if (handler)
        m_state.reset(new State{context, std::move(cancellation), std::move(handler)}, &destroyOnContextThread);
}

void SFTPProgressRelay::destroyOnContextThread(State *state)
{
    // The handler runs on the context's thread and may hold what lives there
    // (a throttle's timer, which another thread cannot stop): whichever
    // thread lets go of the state last, the handler is destroyed there. A
    // call that never runs, its context gone, is destroyed with the context.
    std::unique_ptr<State> owned(state);
    QObject *context = owned->context;
    if (context->thread() != QThread::currentThread())
        QMetaObject::invokeMethod(context, [owned = std::move(owned)] {}, Qt::QueuedConnection);
}

void SFTPProgressRelay::report(double fraction, quint64 bytes) const
{
    if (!m_state)
        return;
    ++m_state->sent;
    QMetaObject::invokeMethod(
        m_state->context,
        [state = m_state, fraction, bytes] {
            state->handler(fraction, bytes);
            ++state->returned;
            state->cancellation->notify();
        },
        Qt::QueuedConnection);
}

void SFTPProgressRelay::flush() const
{
    if (!m_state)
        return;
    const quint64 sent = m_state->sent;
    m_state->cancellation->waitUntil([this, sent] { return m_state->returned.load() >= sent; });
}
