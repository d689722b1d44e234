#pragma once

#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioCaptureReceiver;
class AudioCaptureThread;

// The microphone: records the system's default audio input (the sound
// server's default source, whatever it is: a monitor of an output is an
// input too) in the device's preferred format, on an audio thread of its
// own, in buffers of 1024 frames, and hands each buffer on converted to
// 16 kHz mono float samples.
//
// One recording at a time: every start first ends the recording before it,
// so the capture holds at most one stream of the sound server, and a start
// that fails keeps none. Calls are made on one thread (the main thread),
// which runs an event loop; they are served in order on the audio thread.
//
// A stream that ends on its own (its source went away with none to move to,
// the sound server stopped, a read failed) ends the recording: what the
// capture still held is handed on, the stream is closed, then the end
// handler is called once with why. A stream that the sound server moves to
// another source (the default one, when a headset is unplugged beside a
// built-in microphone) goes on recording.
//
// Nothing waits on the sound server for long, whatever it does: every
// start and stop ends within its answer time, and the capture's end within
// a second (AudioCaptureThread lets go of an audio thread that the server
// holds). A start's steps (asking the server, Qt's device list, opening the
// stream) share the server's answer time from the call; only Qt's own
// stream, which waits on the server without a deadline, or an audio thread
// that Qt holds, takes it to startAnswerTime.
class AudioCapture
{
public:
    static constexpr qsizetype framesPerBuffer = 1024;
    // Beyond the sound server's own answer times, which the audio thread
    // keeps, for the thread's own work (on a loaded machine).
    static constexpr std::chrono::seconds threadSlack{2};
    // A start asks the server, then Qt's device list, then opens a stream,
    // all within the server's answer time; the slack is for the thread.
    static const std::chrono::milliseconds startAnswerTime;
    // A stop waits for what the server still held.
    static const std::chrono::milliseconds stopAnswerTime;

    // Called on the audio thread with each converted buffer, in order.
    using ChunkHandler = std::function<void(std::vector<float> samples)>;
    // Called on the audio thread, after the last chunk, when the recording
    // ended on its own: the description of why (AudioCaptureError's).
    using EndHandler = std::function<void(QString description)>;

    AudioCapture();
    // Closes any stream without handing on more, and ends the audio thread
    // (a wait on the sound server gives up within a tenth of a second).
    ~AudioCapture();
    AudioCapture(const AudioCapture &) = delete;
    AudioCapture &operator=(const AudioCapture &) = delete;

    // Opens the default input. Fails with AudioCaptureError when the sound
    // server has no source, refuses the app, or does not answer within its
    // answer time.
    QFuture<void> start(ChunkHandler handler, EndHandler ended);
    // Hands on what is still in the stream and in the converter, then closes
    // the stream; finishes after the last chunk was handed on. Never fails.
    // When the sound server did not give what it still held within its
    // answer time, the capture gave up on it, handed on what came before and
    // gives the description of why (AudioCaptureError::serverSilent()'s);
    // nothing otherwise. The end handler is not called.
    QFuture<std::optional<QString>> stop();
    // Closes the stream; no chunk of this recording is handed on, nor its
    // end handler called, once the call returns.
    void cancel();

private:
    std::unique_ptr<AudioCaptureThread> m_thread;
    std::shared_ptr<AudioCaptureReceiver> m_receiver;
};
