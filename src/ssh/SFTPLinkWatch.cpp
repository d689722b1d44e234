/*
 * Keeps the round trip and the time last heard as atomics on a steady clock, so the worker updates
 * them while other threads judge the silence.
 */
#include "ssh/SFTPLinkWatch.h"

#include <algorithm>

void SFTPLinkWatch::sessionOpening()
{
    m_roundTripNs = 0;
    heard();
}

void SFTPLinkWatch::roundTripMeasured(Clock::duration roundTrip)
{
    // A round trip too short to measure still counts as one.
    m_roundTripNs = std::max<qint64>(std::chrono::duration_cast<std::chrono::nanoseconds>(roundTrip).count(), 1);
    heard();
}

void SFTPLinkWatch::heard()
{
    m_lastHeardNs = nowNs();
}

bool SFTPLinkWatch::hasStoppedAnswering() const
{
    const qint64 roundTrip = m_roundTripNs;
    if (roundTrip == 0)
        return true;
    // A 50 ms round trip gives 500 ms, so the 2000 ms floor applies; a 400 ms one gives 4 s.
    const qint64 limit = std::max<qint64>(silentRoundTrips * roundTrip,
                                          std::chrono::nanoseconds(minimumSilence).count());
    return nowNs() - m_lastHeardNs > limit;
}

qint64 SFTPLinkWatch::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}
