#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>

// How long the server of an SFTP connection has been silent, judged against
// the round trip measured on its session, so that a request given up on is
// cut off only once the server has stopped answering, never while a slow
// link (a phone, an ocean) still carries its answers in. The worker tells it
// what it hears; any thread asks it.
class SFTPLinkWatch
{
public:
    using Clock = std::chrono::steady_clock;

    // A server that has sent nothing for this many of its round trips, and
    // for at least minimumSilence (a loaded machine's pauses), has stopped
    // answering.
    static constexpr int silentRoundTrips = 10;
    static constexpr std::chrono::milliseconds minimumSilence{2000};

    // Worker thread. A session is being opened: until its round trip is
    // measured there is nothing on the server to clean up, and silence
    // counts at once.
    void sessionOpening();
    // The time a request that the server answers at once took.
    void roundTripMeasured(Clock::duration roundTrip);
    // The server answered something, or a wait for it begins now.
    void heard();

    // Any thread.
    bool hasStoppedAnswering() const;

private:
    static qint64 nowNs();

    // Nanoseconds; 0 while a session is being opened.
    std::atomic<qint64> m_roundTripNs = 0;
    std::atomic<qint64> m_lastHeardNs = nowNs();
};
