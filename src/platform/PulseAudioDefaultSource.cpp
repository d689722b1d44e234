#include "platform/PulseAudioDefaultSource.h"

#include "platform/AudioCaptureError.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The description of a failed read, by the server's error code.
AudioCaptureError readFailure(int error)
{
    switch (error) {
    case PA_ERR_KILLED:
        return AudioCaptureError::inputClosed();
    case PA_ERR_CONNECTIONTERMINATED:
        return AudioCaptureError::serverGone();
    default:
        return AudioCaptureError::unreadable();
    }
}

// The description of a stream that did not open, by the server's error code.
AudioCaptureError openFailure(int error)
{
    switch (error) {
    case PA_ERR_TIMEOUT:
        return AudioCaptureError::serverSilent();
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        return AudioCaptureError::serverRefused(QString::fromUtf8(pa_strerror(error)));
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
        return AudioCaptureError::serverGone();
    default:
        return AudioCaptureError::noInput();
    }
}

} // namespace

PulseAudioDefaultSource::PulseAudioDefaultSource(qsizetype framesPerRead)
    : m_framesPerRead(framesPerRead)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, sampleRate, 1};
    // The server hands the samples over a read at a time; the rest of the
    // buffer's settings are the server's.
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(-1);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(framesPerRead * qsizetype(sizeof(float)));
    int error = 0;
    // No source named: the server records its default one.
    m_stream = pa_simple_new(nullptr, "Ottavel", PA_STREAM_RECORD, nullptr, "Dictation", &spec, nullptr, &buffer,
                             &error);
    if (!m_stream)
        throw openFailure(error);
}

PulseAudioDefaultSource::~PulseAudioDefaultSource()
{
    pa_simple_free(m_stream);
}

std::vector<float> PulseAudioDefaultSource::read()
{
    return read(m_framesPerRead);
}

std::vector<float> PulseAudioDefaultSource::readHeld()
{
    int error = 0;
    const pa_usec_t held = pa_simple_get_latency(m_stream, &error);
    if (held == pa_usec_t(-1))
        return {};
    const qsizetype frames = std::min<qsizetype>(qsizetype(held * sampleRate / 1000000), sampleRate);
    try {
        return read(frames);
    } catch (const AudioCaptureError &) {
        return {};
    }
}

std::vector<float> PulseAudioDefaultSource::read(qsizetype frames)
{
    std::vector<float> samples(size_t(frames), 0.0f);
    int error = 0;
    if (frames > 0 && pa_simple_read(m_stream, samples.data(), samples.size() * sizeof(float), &error) < 0)
        throw readFailure(error);
    return samples;
}
