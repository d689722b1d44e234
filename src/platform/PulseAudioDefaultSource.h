#pragma once

#include "platform/PulseAudioConnection.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

struct pa_stream;

// The sound server's default source, whichever it is, recorded through
// libpulse's own stream (PipeWire serves it too) as 16 kHz mono float
// samples, which the server converts to. Qt Multimedia lists no monitor
// sources, so a default source that is the monitor of an output (a headless
// machine's null sink, a loopback set up for dictation) is recorded here; so
// is every source once Qt's own connection to the server is lost for good.
//
// Every wait on the server ends once `wanted` turns false, and every wait
// for an answer (the stream's opening, the last of its audio) by the
// server's answer time: a server that stops answering (stopped, or hung)
// holds the thread no longer. A read waits for audio as long as the
// recording listens, since a stalled server is heard as silence.
// One thread uses an instance.
class PulseAudioDefaultSource
{
public:
    static constexpr int sampleRate = 16000;

    // Opens a recording stream on the default source by `deadline`. Throws
    // AudioCaptureError when the server cannot be reached, refuses the app,
    // does not answer or has no source.
    PulseAudioDefaultSource(qsizetype framesPerRead, const std::atomic<bool> *wanted, QDeadlineTimer deadline);
    ~PulseAudioDefaultSource();
    PulseAudioDefaultSource(const PulseAudioDefaultSource &) = delete;
    PulseAudioDefaultSource &operator=(const PulseAudioDefaultSource &) = delete;

    // The next framesPerRead frames; nothing when `listening` turned false
    // (or the recording is no longer wanted) before they came. Throws
    // AudioCaptureError once the stream has failed: the server ended it (its
    // source went away with no other to move it to) or the server itself
    // went away.
    std::optional<std::vector<float>> read(const std::atomic<bool> &listening);
    // Waits until what the server held for the stream when asked (at most a
    // second) has come, without waiting for more to be recorded. Throws
    // AudioCaptureError::serverSilent() when the server did not answer in
    // its answer time; nothing comes from a failed stream.
    void awaitHeld();
    // What has come and was not read yet, without waiting.
    std::vector<float> readArrived();

private:
    bool hasFailed() const;
    // Moves what the server has sent into m_arrived.
    void takeSent();
    qsizetype arrivedFrames() const;
    // The latency the server reports for the stream, once it has answered.
    std::optional<qsizetype> heldFrames();
    std::vector<float> takeFrames(qsizetype frames);

    struct StreamRelease
    {
        void operator()(pa_stream *stream) const;
    };

    PulseAudioConnection m_connection;
    // Released before the connection.
    std::unique_ptr<pa_stream, StreamRelease> m_stream;
    qsizetype m_framesPerRead;
    QByteArray m_arrived;
};
