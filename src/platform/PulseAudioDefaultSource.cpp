#include "platform/PulseAudioDefaultSource.h"

#include "platform/AudioCaptureError.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct ServerInfoQuery
{
    std::optional<QByteArray> name;
    bool answered = false;
};

void takeServerInfo(pa_context *, const pa_server_info *info, void *query)
{
    auto *asked = static_cast<ServerInfoQuery *>(query);
    asked->name = QByteArray(info && info->default_source_name ? info->default_source_name : "");
    asked->answered = true;
}

// Runs the loop until `done` holds or the deadline passes; false when the
// loop failed or time ran out.
template <typename Done>
bool runUntil(pa_mainloop *loop, const QDeadlineTimer &deadline, Done done)
{
    constexpr int pollMicroseconds = 100000;
    while (!done()) {
        if (deadline.hasExpired() || pa_mainloop_prepare(loop, pollMicroseconds) < 0 || pa_mainloop_poll(loop) < 0
            || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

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

} // namespace

std::optional<QByteArray> PulseAudioDefaultSource::name()
{
    const QDeadlineTimer deadline(answerTimeout);
    const std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), &pa_mainloop_free);
    if (!loop)
        return std::nullopt;
    const std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Ottavel"), &pa_context_unref);
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return std::nullopt;
    const auto settled = [&] {
        const pa_context_state_t state = pa_context_get_state(context.get());
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    ServerInfoQuery query;
    if (runUntil(loop.get(), deadline, settled) && pa_context_get_state(context.get()) == PA_CONTEXT_READY) {
        if (pa_operation *asking = pa_context_get_server_info(context.get(), &takeServerInfo, &query)) {
            runUntil(loop.get(), deadline, [&] { return query.answered; });
            pa_operation_unref(asking);
        }
    }
    pa_context_disconnect(context.get());
    return query.name;
}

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
        throw AudioCaptureError(u"No audio input device is available."_s);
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
