#pragma once

#include <QFuture>
#include <QStringList>

#include <vector>

// A loaded Whisper model that transcribes 16 kHz mono float samples; the
// texts of its segments come back in order.
class WhisperEngine
{
public:
    virtual ~WhisperEngine() = default;
    virtual QFuture<QStringList> transcribe(std::vector<float> samples) = 0;
};
