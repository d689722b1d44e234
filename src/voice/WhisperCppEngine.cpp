/*
 * Runs whisper.cpp on a pool capped at one thread, so loading and every transcription run one at a
 * time, in the order they were queued. load builds the engine and awaits open, which creates the
 * context on that thread. Results return through futures backed by QPromise. The destructor raises
 * m_closing, which the abort callback polls, and then waits for queued work before it frees the
 * context.
 */
#include "voice/WhisperCppEngine.h"

#include "voice/WhisperModelError.h"

#include <QCoroFuture>
#include <QPromise>

#include <whisper.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void discardLog(ggml_log_level, const char *, void *)
{
}

} // namespace

int WhisperCppEngine::defaultComputeThreads()
{
    // A two-core machine gets 2 threads, a sixteen-core one gets 4.
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

WhisperCppEngine::WhisperCppEngine(int computeThreads)
    : m_computeThreads(computeThreads)
{
    m_worker.setMaxThreadCount(1);
    // -1 keeps the single worker thread alive between tasks rather than letting it expire.
    m_worker.setExpiryTimeout(-1);
}

WhisperCppEngine::~WhisperCppEngine()
{
    // Raised first, so a running whisper_full stops at its next abort check and waitForDone
    // returns sooner.
    m_closing = true;
    m_worker.waitForDone();
    if (m_context)
        whisper_free(m_context);
}

QCoro::Task<std::shared_ptr<WhisperEngine>> WhisperCppEngine::load(QString modelPath, int computeThreads)
{
    // Built with new because the constructor is private, which make_shared cannot reach.
    std::shared_ptr<WhisperCppEngine> engine(new WhisperCppEngine(computeThreads));
    // Awaited apart from the condition: GCC 12 destroys a temporary awaited
    // inside an if's condition twice.
    const bool opened = co_await engine->open(modelPath);
    if (!opened)
        throw WhisperModelError(u"The model file could not be loaded."_s);
    co_return engine;
}

QFuture<bool> WhisperCppEngine::open(const QString &modelPath)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    // The task captures this as a raw pointer; the destructor's waitForDone keeps it valid until
    // the task ends.
    m_worker.start([this, promise, path = modelPath.toLocal8Bit()] {
        whisper_log_set(discardLog, nullptr);
        whisper_context_params parameters = whisper_context_default_params();
        parameters.use_gpu = false;
        m_context = whisper_init_from_file_with_params(path.constData(), parameters);
        // A null context resolves the future to false, which load turns into WhisperModelError.
        promise->addResult(m_context != nullptr);
        promise->finish();
    });
    return future;
}

QFuture<QStringList> WhisperCppEngine::transcribe(std::vector<float> samples)
{
    auto promise = std::make_shared<QPromise<QStringList>>();
    QFuture<QStringList> future = promise->future();
    promise->start();
    m_worker.start([this, promise, samples = std::move(samples)] {
        whisper_full_params parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        parameters.n_threads = m_computeThreads;
        parameters.print_progress = false;
        parameters.print_realtime = false;
        parameters.print_timestamps = false;
        parameters.print_special = false;
        // A captureless lambda converts to whisper.cpp's C callback; returning true ends decoding
        // once the engine is closing.
        parameters.abort_callback = [](void *closing) { return static_cast<std::atomic<bool> *>(closing)->load(); };
        parameters.abort_callback_user_data = &m_closing;
        // A nonzero result becomes an exception on the future, which is rethrown to whoever awaits
        // it.
        if (whisper_full(m_context, parameters, samples.data(), int(samples.size())) != 0) {
            promise->setException(std::make_exception_ptr(WhisperModelError(u"The transcription failed."_s)));
            promise->finish();
            return;
        }
        QStringList texts;
        const int segments = whisper_full_n_segments(m_context);
        for (int segment = 0; segment < segments; ++segment)
            texts << QString::fromUtf8(whisper_full_get_segment_text(m_context, segment));
        promise->addResult(texts);
        promise->finish();
    });
    return future;
}
