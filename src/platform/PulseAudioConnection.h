#pragma once

#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <functional>

struct pa_context;
struct pa_mainloop;
struct pa_operation;

// A connection of its own to the sound server (PulseAudio, or PipeWire's
// server for it), served by libpulse's own loop on the calling thread a
// tenth of a second at a time. Every wait on the server thus ends by its
// deadline, whatever the server does (one that takes the connection and
// never answers, or one that is stopped, is given up on then, not after
// libpulse's half minute or never), and ends early once `wanted` turns false
// (the recording it serves was cancelled), so that the thread it blocks is
// free again within a tenth of a second. One thread uses an instance.
class PulseAudioConnection
{
public:
    // A server that has not answered by then is taken for a silent one.
    static constexpr std::chrono::seconds answerTimeout{5};

    explicit PulseAudioConnection(const std::atomic<bool> *wanted = nullptr);
    ~PulseAudioConnection();
    PulseAudioConnection(const PulseAudioConnection &) = delete;
    PulseAudioConnection &operator=(const PulseAudioConnection &) = delete;

    // Connects; false when there is no server to connect to (or the
    // connection is no longer wanted). Throws AudioCaptureError:
    // serverRefused with the server's reason, serverGone when the server
    // closed the connection before it was made (it ended meanwhile),
    // serverSilent on the deadline.
    bool connect(QDeadlineTimer deadline);
    // Whether the connection failed or ended (the server went away).
    bool isLost() const;

    // Runs the loop until `done` holds; false when the loop failed, the
    // deadline passed or the connection is no longer wanted.
    bool runUntil(const std::function<bool()> &done, QDeadlineTimer deadline);
    // Runs the loop until the operation is done, then lets go of it; false
    // (its callback no longer called) when it was not done, as runUntil.
    bool complete(pa_operation *operation, QDeadlineTimer deadline);
    bool isWanted() const { return !m_wanted || m_wanted->load(); }

    // After connect().
    pa_context *context() const { return m_context; }

private:
    const std::atomic<bool> *m_wanted;
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};
