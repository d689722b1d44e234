/*
 * Passes one recording's chunks and its end on to the handlers under a single mutex. close()
 * therefore waits for any call under way and blocks every later one.
 */
#include "platform/AudioCaptureReceiver.h"

AudioCaptureReceiver::AudioCaptureReceiver(AudioCapture::ChunkHandler handOn, AudioCapture::EndHandler ended)
    : m_handOn(std::move(handOn))
    , m_ended(std::move(ended))
{
}

void AudioCaptureReceiver::handOn(std::vector<float> samples)
{
    const std::lock_guard lock(m_handing);
    if (m_wanted.load() && m_handOn && !samples.empty())
        m_handOn(std::move(samples));
}

void AudioCaptureReceiver::end(const QString &description)
{
    const std::lock_guard lock(m_handing);
    // The exchange lets the end handler run at most once, and never after close().
    if (!m_wanted.exchange(false))
        return;
    m_listening.store(false);
    if (m_ended)
        m_ended(description);
}

void AudioCaptureReceiver::close()
{
    const std::lock_guard lock(m_handing);
    m_wanted.store(false);
    m_listening.store(false);
}
