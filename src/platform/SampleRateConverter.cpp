/*
 * Averages interleaved frames down to mono, then feeds one single-channel libsamplerate resampler
 * whose state persists across convert() calls. finish() flushes it with end of input set. Without
 * a valid ratio no resampler is made, and every call returns nothing.
 */
#include "platform/SampleRateConverter.h"

#include <samplerate.h>

#include <cmath>

// A rate of zero or below gives ratio 0, which src_is_valid_ratio rejects; 48000 gives a ratio of
// 1/3.
SampleRateConverter::SampleRateConverter(int inputSampleRate, int channelCount)
    : m_ratio(inputSampleRate > 0 ? double(targetSampleRate) / inputSampleRate : 0)
    , m_channelCount(std::max(channelCount, 1))
{
    int error = 0;
    if (src_is_valid_ratio(m_ratio))
        m_state = src_new(SRC_SINC_FASTEST, 1, &error);
}

SampleRateConverter::~SampleRateConverter()
{
    if (m_state)
        src_delete(m_state);
}

qsizetype SampleRateConverter::outputCapacity(double inputSampleRate, qsizetype inputFrames)
{
    // For 48 kHz and 1000 frames: floor(333.3) + 16 = 349.
    return qsizetype(std::floor(targetSampleRate / inputSampleRate * double(inputFrames))) + 16;
}

std::vector<float> SampleRateConverter::convert(std::span<const float> interleaved)
{
    // A trailing partial frame is dropped: five stereo floats make two frames.
    const qsizetype frames = qsizetype(interleaved.size()) / m_channelCount;
    std::vector<float> mono(size_t(frames), 0.0f);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < m_channelCount; ++channel)
            sum += interleaved[size_t(frame * m_channelCount + channel)];
        mono[size_t(frame)] = sum / float(m_channelCount);
    }
    return process(mono, false);
}

std::vector<float> SampleRateConverter::finish()
{
    return process({}, true);
}

std::vector<float> SampleRateConverter::process(std::span<const float> mono, bool endOfInput)
{
    std::vector<float> output;
    if (!m_state)
        return output;
    // Dividing the target rate by the ratio gives back the input rate.
    const qsizetype capacity = outputCapacity(targetSampleRate / m_ratio, qsizetype(mono.size()));
    std::vector<float> room(static_cast<size_t>(capacity));
    SRC_DATA data{};
    data.src_ratio = m_ratio;
    data.end_of_input = endOfInput ? 1 : 0;
    // libsamplerate gives nothing back for a null input, even at the end.
    static const float noInput = 0;
    data.data_in = mono.empty() ? &noInput : mono.data();
    data.input_frames = long(mono.size());
    // The capacity fits one buffer's worth; the resampler may hand out more
    // (what it held back from earlier calls), so it runs until it has taken
    // all the input and, at the end, given back everything.
    for (;;) {
        data.data_out = room.data();
        data.output_frames = long(room.size());
        if (src_process(m_state, &data) != 0)
            break;
        output.insert(output.end(), room.begin(), room.begin() + data.output_frames_gen);
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        // This guards against a call that neither takes input nor gives output, which would
        // otherwise loop forever.
        const bool stuck = data.input_frames_used == 0 && data.output_frames_gen == 0;
        // Mid-stream the loop ends once all input is taken; at the end of input it ends on the
        // first call that gives nothing.
        const bool drained = endOfInput ? data.output_frames_gen == 0 : data.input_frames == 0;
        if (drained || stuck)
            break;
    }
    return output;
}
