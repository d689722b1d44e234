/*
 * Wraps a real whisper.cpp engine so a test can count how much audio it was asked to transcribe.
 * load() first waits on the gate future, then loads the model through WhisperTranscriber's loader
 * and wraps the result. Each transcribe() call appends its sample count to the shared list before
 * handing the samples on to the wrapped engine.
 */
#include "voice/ObservedWhisperEngine.h"

#include "voice/WhisperTranscriber.h"

#include <QCoroFuture>

namespace {

constexpr int computeThreads = 2;

} // namespace

QCoro::Task<std::shared_ptr<WhisperEngine>> ObservedWhisperEngine::load(QString path, Calls calls,
                                                                        QFuture<void> letGo)
{
    co_await letGo;
    // Made outside the co_await: GCC 12 destroys temporaries made inside a
    // co_await expression twice.
    const WhisperTranscriber::EngineLoader loadWhisperCpp = WhisperTranscriber::whisperCppLoader(computeThreads);
    QCoro::Task<std::shared_ptr<WhisperEngine>> loading = loadWhisperCpp(std::move(path));
    std::shared_ptr<WhisperEngine> engine = co_await std::move(loading);
    co_return std::make_shared<ObservedWhisperEngine>(std::move(engine), std::move(calls));
}

ObservedWhisperEngine::ObservedWhisperEngine(std::shared_ptr<WhisperEngine> engine, Calls calls)
    : m_engine(std::move(engine))
    , m_calls(std::move(calls))
{
}

QFuture<QStringList> ObservedWhisperEngine::transcribe(std::vector<float> samples)
{
    // The count is read before the move below, which empties the vector.
    m_calls->append(samples.size());
    return m_engine->transcribe(std::move(samples));
}
