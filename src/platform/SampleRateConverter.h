#pragma once

#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

struct SRC_STATE_tag;

// Turns interleaved float audio of any rate and channel count into 16 kHz
// mono float samples (channels averaged, then resampled with libsamplerate).
// It keeps the resampler's state between calls, so a recording is converted
// piece by piece without clicks; finish() gives the samples it still holds.
class SampleRateConverter
{
public:
    static constexpr int targetSampleRate = 16000;

    // Fails (isValid() false) when libsamplerate refuses the rate.
    SampleRateConverter(int inputSampleRate, int channelCount);
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter &) = delete;
    SampleRateConverter &operator=(const SampleRateConverter &) = delete;

    bool isValid() const { return m_state != nullptr; }

    // Room for the output of one input buffer: the whole part of the rate
    // ratio times its frames, plus 16 frames of slack.
    static qsizetype outputCapacity(double inputSampleRate, qsizetype inputFrames);

    std::vector<float> convert(std::span<const float> interleaved);
    // The end of the input: whatever the resampler still holds.
    std::vector<float> finish();

private:
    std::vector<float> process(std::span<const float> mono, bool endOfInput);

    double m_ratio;
    int m_channelCount;
    SRC_STATE_tag *m_state = nullptr;
};
