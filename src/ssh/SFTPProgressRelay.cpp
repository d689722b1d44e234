#include "ssh/SFTPProgressRelay.h"

#include "ssh/SSHCancellation.h"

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
    : m_state(handler ? std::make_shared<State>(context, std::move(cancellation), std::move(handler)) : nullptr)
{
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
