#pragma once

#include <QFuture>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AudioCaptureWorker;

// The microphone: records the system's default audio input (the sound
// server's default source, whatever it is: a monitor of an output is an
// input too) in the device's preferred format, on an audio thread of its
// own, in buffers of 1024 frames, and hands each buffer on converted to
// 16 kHz mono float samples.
//
// One recording at a time: every start first ends the recording before it,
// so the capture holds at most one stream of the sound server, and a start
// that fails keeps none. Calls are made on one thread (the main thread);
// they are served in order on the audio thread.
//
// A stream that ends on its own (its source went away with none to move to,
// the sound server stopped, a read failed) ends the recording: what the
// capture still held is handed on, the stream is closed, then the end
// handler is called once with why. A stream that the sound server moves to
// another source (the default one, when a headset is unplugged beside a
// built-in microphone) goes on recording.
class AudioCapture
{
public:
    static constexpr qsizetype framesPerBuffer = 1024;

    // Called on the audio thread with each converted buffer, in order.
    using ChunkHandler = std::function<void(std::vector<float> samples)>;
    // Called on the audio thread, after the last chunk, when the recording
    // ended on its own: the description of why (AudioCaptureError's).
    using EndHandler = std::function<void(QString description)>;

    AudioCapture();
    // Closes any stream without handing on more, and joins the audio thread
    // (a start that waits on the sound server gives up within a tenth of a
    // second of the cancel).
    ~AudioCapture();
    AudioCapture(const AudioCapture &) = delete;
    AudioCapture &operator=(const AudioCapture &) = delete;

    // Opens the default input. Fails with AudioCaptureError when the sound
    // server has no source, refuses the app, or does not answer within its
    // answer time (PulseAudioServerQuery's, then MediaDeviceList's).
    QFuture<void> start(ChunkHandler handler, EndHandler ended);
    // Hands on what is still in the stream and in the converter, then closes
    // the stream; finishes after the last chunk was handed on. Never fails.
    // The end handler is not called for it.
    QFuture<void> stop();
    // Closes the stream; no chunk of this recording is handed on, nor its
    // end handler called, once the call returns, apart from a call already
    // under way.
    void cancel();

private:
    QThread m_thread;
    AudioCaptureWorker *m_worker;
    // Whether the current recording may still hand chunks on.
    std::shared_ptr<std::atomic<bool>> m_live;
};
