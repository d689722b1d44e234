#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

struct pa_context;
struct pa_mainloop;

// A short conversation with the sound server (PulseAudio, or PipeWire's
// server for it) on the calling thread, over a connection of its own that
// libpulse's own loop serves within the conversation's deadline: a server
// that takes the connection and never answers is given up on then, not
// after libpulse's half minute.
//
// The conversation also ends early once `wanted` turns false (the recording
// it serves was cancelled), so that the thread it blocks is free again
// within a tenth of a second.
class PulseAudioServerQuery
{
public:
    // A server that has not answered by then is taken for a silent one.
    static constexpr std::chrono::seconds answerTimeout{5};

    explicit PulseAudioServerQuery(const std::atomic<bool> *wanted = nullptr);
    ~PulseAudioServerQuery();
    PulseAudioServerQuery(const PulseAudioServerQuery &) = delete;
    PulseAudioServerQuery &operator=(const PulseAudioServerQuery &) = delete;

    // Connects; false when there is no server to connect to (or the
    // conversation is no longer wanted). Throws AudioCaptureError:
    // serverRefused with the server's reason, serverSilent on the deadline.
    bool connect();

    // After connect(), nothing when the server did not answer in time.
    // The name of the default source; empty when the server has none.
    std::optional<QByteArray> defaultSourceName();
    // How many recording streams this process has open on the server.
    std::optional<int> ownRecordingCount();

private:
    // Runs the loop until `done` holds; false when the loop failed, the
    // deadline passed or the conversation is no longer wanted.
    template <typename Done>
    bool runUntil(Done done);
    // Starts an operation with `start` and runs the loop until it answered.
    template <typename Answer, typename Start>
    std::optional<Answer> ask(Start start);

    QDeadlineTimer m_deadline;
    const std::atomic<bool> *m_wanted;
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};
