#pragma once

#include <QFuture>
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
class AudioCapture
{
public:
    static constexpr qsizetype framesPerBuffer = 1024;

    // Called on the audio thread with each converted buffer, in order.
    using ChunkHandler = std::function<void(std::vector<float> samples)>;

    AudioCapture();
    // Closes any stream without handing on more, and joins the audio thread.
    ~AudioCapture();
    AudioCapture(const AudioCapture &) = delete;
    AudioCapture &operator=(const AudioCapture &) = delete;

    // Opens the default input. Fails with AudioCaptureError when the sound
    // server has no source or refuses it.
    QFuture<void> start(ChunkHandler handler);
    // Hands on what is still in the stream and in the converter, then closes
    // the stream; finishes after the last chunk was handed on. Never fails.
    QFuture<void> stop();
    // Closes the stream; no chunk of this recording is handed on once the
    // call returns, apart from one already being handed on.
    void cancel();

private:
    QThread m_thread;
    AudioCaptureWorker *m_worker;
    // Whether the current recording may still hand chunks on.
    std::shared_ptr<std::atomic<bool>> m_live;
};
