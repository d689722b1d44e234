/*
 * Opens a record stream over a PulseAudioConnection of its own and hands out the server's audio as
 * float samples. takeSent() drains the stream's fragments into the byte buffer m_arrived. read(),
 * awaitHeld() and readArrived() call it before they cut whole frames from the front of that buffer
 * with takeFrames(). Every wait runs the connection's loop, so it also ends once the recording is
 * no longer wanted, and failures become AudioCaptureError by the server's error code.
 */
#include "platform/PulseAudioDefaultSource.h"

#include "platform/AudioCaptureError.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstring>

namespace {

// One mono float32 sample per frame, 4 bytes: byte counts are frame counts times this.
constexpr qsizetype bytesPerFrame = sizeof(float);

// The description of a stream that failed while it recorded, by the
// server's error code.
AudioCaptureError streamFailure(int error)
{
    // PA_ERR_KILLED is what a stream gets when the server ends it; any code not listed is reported
    // as unreadable.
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
    // Refusals carry the server's own message; any code not listed is taken to mean there is no
    // source to record.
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

void PulseAudioDefaultSource::StreamRelease::operator()(pa_stream *stream) const
{
    // Does not wait on the server.
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

PulseAudioDefaultSource::PulseAudioDefaultSource(qsizetype framesPerRead, const std::atomic<bool> *wanted,
                                                 QDeadlineTimer deadline)
    : m_connection(wanted)
    , m_framesPerRead(framesPerRead)
{
    // The server answered a moment ago: one that is gone now went away.
    if (!m_connection.connect(deadline))
        throw AudioCaptureError::serverGone();
    pa_context *context = m_connection.context();
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, sampleRate, 1};
    m_stream.reset(pa_stream_new(context, "Dictation", &spec, nullptr));
    if (!m_stream)
        throw openFailure(pa_context_errno(context));
    // The server hands the samples over a read at a time; the rest of the
    // buffer's settings are the server's.
    pa_buffer_attr buffer{};
    // uint32_t(-1) leaves each of these fields at the server's choice.
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(-1);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    // fragsize is in bytes: framesPerRead 1600 gives 6400, about one read per fragment. With
    // ADJUST_LATENCY the server sizes the source's latency to match.
    buffer.fragsize = uint32_t(framesPerRead * bytesPerFrame);
    // No source named: the server records its default one.
    if (pa_stream_connect_record(m_stream.get(), nullptr, &buffer, PA_STREAM_ADJUST_LATENCY) < 0)
        throw openFailure(pa_context_errno(context));
    // hasFailed() ends the wait too, so a stream the server rejects is reported at once, not at
    // the deadline.
    const bool settled = m_connection.runUntil(
        [this] { return pa_stream_get_state(m_stream.get()) == PA_STREAM_READY || hasFailed(); }, deadline);
    if (pa_stream_get_state(m_stream.get()) == PA_STREAM_READY)
        return;
    // Only a passed deadline counts as a silent server; otherwise the context's last error code
    // picks the exception.
    if (!settled && deadline.hasExpired())
        throw AudioCaptureError::serverSilent();
    throw openFailure(pa_context_errno(context));
}

PulseAudioDefaultSource::~PulseAudioDefaultSource() = default;

bool PulseAudioDefaultSource::hasFailed() const
{
    return !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream.get()));
}

void PulseAudioDefaultSource::takeSent()
{
    // A failed stream is not peeked.
    if (hasFailed())
        return;
    // pa_stream_readable_size gives size_t(-1) on error; that and zero both end the drain.
    for (size_t readable = pa_stream_readable_size(m_stream.get()); readable != size_t(-1) && readable > 0;
         readable = pa_stream_readable_size(m_stream.get())) {
        const void *data = nullptr;
        size_t bytes = 0;
        // Each peek yields one fragment; a zero size with no error means nothing is queued.
        if (pa_stream_peek(m_stream.get(), &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole in the stream is silence.
        if (data)
            m_arrived.append(static_cast<const char *>(data), qsizetype(bytes));
        else
            m_arrived.append(qsizetype(bytes), '\0');
        // Dropping releases the peeked fragment, a hole included, so the next peek moves on.
        pa_stream_drop(m_stream.get());
    }
}

qsizetype PulseAudioDefaultSource::arrivedFrames() const
{
    // Integer division: a partial trailing frame is not counted until its remaining bytes arrive.
    return m_arrived.size() / bytesPerFrame;
}

std::vector<float> PulseAudioDefaultSource::takeFrames(qsizetype frames)
{
    // Every caller passes at most arrivedFrames(), so the copy stays inside m_arrived.
    std::vector<float> samples(size_t(frames), 0.0f);
    std::memcpy(samples.data(), m_arrived.constData(), size_t(frames * bytesPerFrame));
    m_arrived.remove(0, frames * bytesPerFrame);
    return samples;
}

std::optional<std::vector<float>> PulseAudioDefaultSource::read(const std::atomic<bool> &listening)
{
    // No deadline. The predicate drains before each check, so frames already buffered are returned
    // without a poll.
    const bool ran = m_connection.runUntil(
        [&] {
            takeSent();
            return arrivedFrames() >= m_framesPerRead || hasFailed() || !listening.load();
        },
        QDeadlineTimer(QDeadlineTimer::Forever));
    // A failed stream throws even when enough frames had arrived.
    if (hasFailed())
        throw streamFailure(pa_context_errno(m_connection.context()));
    if (arrivedFrames() >= m_framesPerRead)
        return takeFrames(m_framesPerRead);
    // A loop failure while still listening and wanted is an error; a stop by `listening` or
    // `wanted` returns nothing.
    if (!ran && listening.load() && m_connection.isWanted())
        throw AudioCaptureError::unreadable();
    return std::nullopt;
}

std::optional<qsizetype> PulseAudioDefaultSource::heldFrames()
{
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(m_stream.get(), &latency, &negative) < 0)
        return std::nullopt;
    // Latency in microseconds times 16000 per second: 250000 µs gives 4000 frames. The result is
    // capped at sampleRate, one second, and a negative latency counts as none.
    return negative ? 0 : qsizetype(std::min<pa_usec_t>(latency * sampleRate / 1000000, sampleRate));
}

void PulseAudioDefaultSource::awaitHeld()
{
    // One deadline covers both the timing request and the wait for the held frames.
    const QDeadlineTimer deadline(PulseAudioConnection::answerTimeout);
    takeSent();
    const qsizetype before = arrivedFrames();
    // The timing update must finish first, since pa_stream_get_latency answers from the stream's
    // timing info.
    bool answered = m_connection.complete(pa_stream_update_timing_info(m_stream.get(), nullptr, nullptr), deadline);
    if (answered) {
        // An unknown latency counts as zero, so the wait then ends at once.
        const qsizetype held = heldFrames().value_or(0);
        answered = m_connection.runUntil(
            [&] {
                takeSent();
                // The target counts from `before`, so frames already buffered are not taken for
                // the held ones: before 800 and held 4000 waits for 4800.
                return arrivedFrames() >= before + held || hasFailed();
            },
            deadline);
    }
    // A stop because the stream failed, or because the connection was no longer wanted, is not
    // reported here.
    if (!answered && deadline.hasExpired())
        throw AudioCaptureError::serverSilent();
}

std::vector<float> PulseAudioDefaultSource::readArrived()
{
    // No loop turn is run, so only what the loop has already received is taken.
    takeSent();
    return takeFrames(arrivedFrames());
}
