/*
 * Keeps the newest report. It passes the report on at once if the interval has passed, or else
 * starts a single-shot timer for the rest of it.
 */
#include "sftp/SFTPProgressThrottle.h"

SFTPProgressThrottle::SFTPProgressThrottle(Apply apply)
    : m_apply(std::move(apply))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { passOn(); });
}

void SFTPProgressThrottle::report(double fraction, quint64 bytes)
{
    m_waiting = {fraction, bytes};
    if (m_timer.isActive())
        return;
    // Before anything is passed on, the elapsed time counts as a full interval, so the first
    // report goes out at once.
    const auto since = std::chrono::milliseconds(m_sinceLast.isValid() ? m_sinceLast.elapsed() : interval.count());
    if (since >= interval)
        passOn();
    else
        m_timer.start(interval - since);
}

void SFTPProgressThrottle::flush()
{
    m_timer.stop();
    passOn();
}

void SFTPProgressThrottle::passOn()
{
    if (!m_waiting)
        return;
    const auto [fraction, bytes] = *std::exchange(m_waiting, std::nullopt);
    m_sinceLast.start();
    m_apply(fraction, bytes);
}
