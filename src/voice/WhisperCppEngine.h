#pragma once

#include "voice/WhisperEngine.h"

#include <QCoroTask>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

struct whisper_context;

// A whisper.cpp context (CPU only) with one worker thread of its own, on
// which it is loaded and used; the tasks there never own the engine, whose
// destructor waits for them. Decoding uses whisper.cpp's default
// greedy parameters with `computeThreads` compute threads: ggml's threads
// spin while they wait, so more threads than free cores slows it down
// sharply. Its log is off, so no transcript is printed.
class WhisperCppEngine : public WhisperEngine
{
public:
    // At most 4, fewer on a smaller machine.
    static int defaultComputeThreads();

    // Only a verified model file may be handed in: whisper.cpp's loader ends
    // the process on a malformed one. Fails with WhisperModelError.
    static QCoro::Task<std::shared_ptr<WhisperEngine>> load(QString modelPath, int computeThreads);

    // Cuts a running transcription short and frees the context.
    ~WhisperCppEngine() override;

    // Fails with WhisperModelError when whisper.cpp reports a failure.
    QFuture<QStringList> transcribe(std::vector<float> samples) override;

private:
    explicit WhisperCppEngine(int computeThreads);
    // True when the context could be made from the file.
    QFuture<bool> open(const QString &modelPath);

    int m_computeThreads;
    whisper_context *m_context = nullptr;
    std::atomic<bool> m_closing = false;
    QThreadPool m_worker;
};
