#pragma once

#include "voice/WhisperEngine.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

// whisper.cpp's engine, with the number of samples of each transcription
// noted. It runs with two compute threads: whisper.cpp's threads spin, and
// the machine is shared.
class ObservedWhisperEngine : public WhisperEngine
{
public:
    using Calls = std::shared_ptr<QList<size_t>>;

    // Loads the model once `letGo` has finished.
    static QCoro::Task<std::shared_ptr<WhisperEngine>> load(QString path, Calls calls,
                                                           QFuture<void> letGo = QtFuture::makeReadyFuture());

    ObservedWhisperEngine(std::shared_ptr<WhisperEngine> engine, Calls calls);

    QFuture<QStringList> transcribe(std::vector<float> samples) override;

private:
    std::shared_ptr<WhisperEngine> m_engine;
    Calls m_calls;
};
