/*
 * Drives the on-device transcriber through three phases: one shared model load (download, then
 * engine load) reported as model-load states; microphone capture that collects samples tagged with
 * a recording number; and one transcription of all samples on stop. loadModel keeps at most one
 * load future at a time, and every caller awaits it while runLoad fulfils it. start and cancel
 * both bump the recording number, so chunks, end notices and late loads from an older recording
 * are dropped. stop drains the capture before it reads the samples.
 */
#include "voice/WhisperTranscriber.h"

#include "platform/AudioSession.h"
#include "platform/RecordPermission.h"
#include "voice/SpeechEngine.h"
#include "voice/SpeechError.h"
#include "voice/WhisperCppEngine.h"
#include "voice/WhisperEngine.h"
#include "voice/WhisperModelDownloader.h"
#include "voice/WhisperModelManifest.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

using namespace Qt::StringLiterals;

WhisperTranscriber::WhisperTranscriber(WhisperModelFile modelFile, std::shared_ptr<WhisperModelDownloader> downloader,
                                       EngineLoader loadEngine, QObject *parent)
    : SpeechTranscriber(parent)
    , m_modelFile(std::move(modelFile))
    , m_downloader(std::move(downloader))
    , m_loadEngine(std::move(loadEngine))
{
}

WhisperTranscriber::~WhisperTranscriber() = default;

std::unique_ptr<WhisperTranscriber> WhisperTranscriber::forModel(WhisperModel model, QObject *parent)
{
    // Each transcriber gets its own downloader object, yet transfers are still shared between them
    // by target path.
    return std::make_unique<WhisperTranscriber>(
        WhisperModelManifest::fileFor(model),
        std::make_shared<WhisperModelDownloader>(WhisperModelManifest::downloadLocation()),
        whisperCppLoader(WhisperCppEngine::defaultComputeThreads()), parent);
}

WhisperTranscriber::EngineLoader WhisperTranscriber::whisperCppLoader(int computeThreads)
{
    return [computeThreads](QString modelPath) { return WhisperCppEngine::load(std::move(modelPath), computeThreads); };
}

QString WhisperTranscriber::joinedText(const QStringList &texts)
{
    return texts.join(u' ').trimmed();
}

QString WhisperTranscriber::displayName() const
{
    return SpeechEngine(SpeechEngine::whisper).displayName();
}

void WhisperTranscriber::setOnModelLoadStateChange(ModelLoadStateHandler handler)
{
    m_onModelLoadStateChange = std::move(handler);
}

QCoro::Task<bool> WhisperTranscriber::requestPermission()
{
    co_return co_await RecordPermission::request();
}

QCoro::Task<> WhisperTranscriber::prepare()
{
    // Only SpeechError is swallowed, because runLoad has already reported it as the failed load
    // state.
    try {
        co_await loadModel();
    } catch (const SpeechError &) {
        // Already reported as the failed load state.
    }
}

QCoro::Task<> WhisperTranscriber::loadModel()
{
    // Once an engine exists no load happens again; a failed load leaves m_engine empty, so the
    // next call retries.
    if (m_engine)
        co_return;
    // A new load begins when none has been made (a default future is not started) or the last one
    // finished, successfully or not; a load still in progress is joined instead.
    if (m_loading.isFinished() || !m_loading.isStarted()) {
        auto loaded = std::make_shared<QPromise<void>>();
        m_loading = loaded->future();
        loaded->start();
        // runLoad's task is not awaited here: the shared promise, not the task, carries its
        // outcome to every caller.
        runLoad(loaded);
    }
    // Copied into a local so this await keeps its own future even if a later load replaces
    // m_loading.
    QFuture<void> loading = m_loading;
    co_await loading;
}

QCoro::Task<> WhisperTranscriber::runLoad(std::shared_ptr<QPromise<void>> loaded)
{
    // The load can outlive the transcriber, so it works from copies of the downloader and loader
    // and checks self after each suspension.
    QPointer<WhisperTranscriber> self(this);
    std::shared_ptr<WhisperModelDownloader> downloader = m_downloader;
    EngineLoader loadEngine = m_loadEngine;
    std::optional<QString> failure;
    report(ModelLoadState::downloading());
    // A download that fails says so in words of its own: the person can
    // retry it, or choose the engine that needs none.
    QString path;
    try {
        // Arguments are made outside the co_await: GCC 12 destroys
        // temporaries made inside a co_await expression twice.
        WhisperModelDownloader::ProgressHandler progress = [self](double fraction) {
            // Progress is queued to this object and dropped once the phase has left Downloading,
            // so a late fraction cannot overwrite preparing, ready or failed.
            QMetaObject::invokeMethod(
                self,
                [self, fraction] {
                    if (self && self->m_loadState.phase() == ModelLoadState::Phase::Downloading)
                        self->report(ModelLoadState::downloading(fraction));
                },
                Qt::QueuedConnection);
        };
        QCoro::Task<QString> downloading = downloader->download(m_modelFile, std::move(progress));
        path = co_await std::move(downloading);
    } catch (const std::exception &error) {
        failure = downloadFailureText(error);
    }
    // If the transcriber is gone the engine is never loaded, and the promise still finishes below
    // without an error.
    if (!failure && self) {
        try {
            report(ModelLoadState::preparing());
            QCoro::Task<std::shared_ptr<WhisperEngine>> loading = loadEngine(path);
            std::shared_ptr<WhisperEngine> engine = co_await std::move(loading);
            // The engine is kept only if the transcriber survived the load; otherwise it is
            // released with the local shared_ptr.
            if (self) {
                m_engine = std::move(engine);
                report(ModelLoadState::ready());
            }
        } catch (const std::exception &error) {
            failure = loadFailureText(error);
        }
    }
    // A failure reaches the state handler only while the object lives, but always goes into the
    // promise as SpeechError::unavailable, so each awaiting loadModel throws it; setException has
    // to precede finish().
    if (failure) {
        if (self)
            report(ModelLoadState::failed(*failure));
        loaded->setException(std::make_exception_ptr(SpeechError::unavailable(*failure)));
    }
    loaded->finish();
}

// A WhisperModelError's what() is its description.
QString WhisperTranscriber::downloadFailureText(const std::exception &error)
{
    // The UTF-8 decode reverses the UTF-8 encoding that WhisperModelError::what() holds, so its
    // text arrives unchanged after the prefix.
    return u"Couldn't download the Whisper model: "_s + QString::fromUtf8(error.what());
}

QString WhisperTranscriber::loadFailureText(const std::exception &error)
{
    return u"Failed to load Whisper model: "_s + QString::fromUtf8(error.what());
}

void WhisperTranscriber::report(const ModelLoadState &state)
{
    // The state is stored before the handler runs, so the progress filter in runLoad sees the
    // phase that was just reported.
    m_loadState = state;
    if (m_onModelLoadStateChange)
        m_onModelLoadStateChange(state);
}

QCoro::Task<> WhisperTranscriber::start(PartialHandler partialHandler)
{
    QPointer<WhisperTranscriber> self(this);
    // The number is taken before the model load, so a cancel or a newer start during the load
    // makes this start end without opening the microphone.
    const quint64 recording = ++m_recording;
    co_await loadModel();
    if (!self || recording != m_recording)
        co_return;
    // The handler, the buffer and the capturing flag are set only after the load, so a stale start
    // cannot clear a newer recording's audio.
    m_partialHandler = std::move(partialHandler);
    m_samples.clear();
    m_isCapturing = true;
    AudioSession::activateForRecording();
    // On the audio thread: each chunk joins the samples on the main thread.
    AudioCapture::ChunkHandler collect = [self, recording](std::vector<float> chunk) {
        // The chunk is moved into the queued call, and append checks its recording number when it
        // arrives.
        QMetaObject::invokeMethod(
            self, [self, recording, chunk = std::move(chunk)] { self->append(recording, chunk); },
            Qt::QueuedConnection);
    };
    AudioCapture::EndHandler ended = [self, recording](QString description) {
        QMetaObject::invokeMethod(
            self,
            [self, recording, description] {
                // An end is signalled only for the current recording while it still captures, so
                // an end that follows stop or cancel stays silent.
                if (recording == self->m_recording && self->m_isCapturing)
                    Q_EMIT self->captureEnded(description);
            },
            Qt::QueuedConnection);
    };
    QFuture<void> capturing = m_capture.start(std::move(collect), std::move(ended));
    co_await capturing;
}

void WhisperTranscriber::append(quint64 recording, const std::vector<float> &chunk)
{
    // Chunks from an older recording, or arriving after stop or cancel cleared m_isCapturing, are
    // discarded.
    if (recording != m_recording || !m_isCapturing)
        return;
    m_samples.insert(m_samples.end(), chunk.begin(), chunk.end());
}

QCoro::Task<QString> WhisperTranscriber::stop()
{
    QPointer<WhisperTranscriber> self(this);
    // The capture's last chunks are appended before this resumes.
    QFuture<std::optional<QString>> stopping = m_capture.stop();
    // An engaged optional says why the capture stopped early; it is emitted only if this recording
    // was still capturing, not after a cancel.
    const std::optional<QString> cutShort = co_await stopping;
    if (!self)
        co_return QString();
    if (cutShort && m_isCapturing)
        Q_EMIT stopCutShort(*cutShort);
    m_isCapturing = false;
    AudioSession::deactivate();
    // The engine is copied so this shared owner keeps it alive across the transcribe await.
    std::shared_ptr<WhisperEngine> engine = m_engine;
    // With no engine (the load failed or never ran) or no audio, stop yields an empty string
    // rather than an error.
    if (!engine || m_samples.empty())
        co_return QString();
    QFuture<QStringList> transcribing = engine->transcribe(m_samples);
    QStringList texts;
    // Any failure while transcribing also yields an empty string, so stop does not throw for it.
    try {
        texts = co_await transcribing;
    } catch (...) {
        co_return QString();
    }
    // For example {" hello", "world "} joins to " hello  world " and trims to "hello  world".
    co_return joinedText(texts);
}

void WhisperTranscriber::cancel()
{
    m_capture.cancel();
    // Bumping the number makes append drop chunks already queued for the old recording, and makes
    // a start still waiting on the load end without opening the microphone.
    ++m_recording;
    m_isCapturing = false;
    m_samples.clear();
    m_partialHandler = nullptr;
}
