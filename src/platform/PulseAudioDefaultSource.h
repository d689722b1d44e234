#pragma once

#include <QtGlobal>

#include <vector>

struct pa_simple;

// The sound server's default source, whichever it is, recorded through
// PulseAudio's simple API (PipeWire serves it too) as 16 kHz mono float
// samples, which the server converts to. Qt Multimedia lists no monitor
// sources, so a default source that is the monitor of an output (a headless
// machine's null sink, a loopback set up for dictation) is recorded here.
//
// Reads block until their frames have come, at most a read's length of
// real time; one thread uses an instance.
class PulseAudioDefaultSource
{
public:
    static constexpr int sampleRate = 16000;

    // Opens a recording stream on the default source. Throws
    // AudioCaptureError when the server cannot be reached, refuses the app
    // or has no source.
    explicit PulseAudioDefaultSource(qsizetype framesPerRead);
    ~PulseAudioDefaultSource();
    PulseAudioDefaultSource(const PulseAudioDefaultSource &) = delete;
    PulseAudioDefaultSource &operator=(const PulseAudioDefaultSource &) = delete;

    // The next framesPerRead frames. Throws AudioCaptureError once the
    // stream has failed: the server ended it (its source went away with no
    // other to move it to) or the server itself went away.
    std::vector<float> read();
    // What the server already holds for the stream (at most a second),
    // without waiting for more to be recorded; nothing from a failed stream.
    std::vector<float> readHeld();

private:
    // Throws as read() does.
    std::vector<float> read(qsizetype frames);

    pa_simple *m_stream = nullptr;
    qsizetype m_framesPerRead;
};
