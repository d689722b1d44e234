#pragma once

#include "platform/AudioCapture.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

// Where one recording's audio and its end go: the audio thread hands on
// through it, and the capture closes it when the recording is cancelled.
// Once close() has returned no handler is called, nor under way, so that
// whatever the handlers reach may go (even while the audio thread is still
// held by the sound server).
class AudioCaptureReceiver
{
public:
    AudioCaptureReceiver(AudioCapture::ChunkHandler handOn, AudioCapture::EndHandler ended);
    AudioCaptureReceiver(const AudioCaptureReceiver &) = delete;
    AudioCaptureReceiver &operator=(const AudioCaptureReceiver &) = delete;

    // On the audio thread; nothing once closed.
    void handOn(std::vector<float> samples);
    // On the audio thread: calls the end handler, once, and closes.
    void end(const QString &description);

    // Any thread; waits for a handler call under way.
    void close();
    // A stop is on its way: reads of the sound server stop waiting for more.
    void askToStop() { m_listening.store(false); }

    // False once closed: a wait on the sound server for this recording ends.
    const std::atomic<bool> &isWanted() const { return m_wanted; }
    // False once closed or asked to stop.
    const std::atomic<bool> &isListening() const { return m_listening; }

private:
    AudioCapture::ChunkHandler m_handOn;
    AudioCapture::EndHandler m_ended;
    // Held across each handler call and by close().
    std::mutex m_handing;
    std::atomic<bool> m_wanted{true};
    std::atomic<bool> m_listening{true};
};
