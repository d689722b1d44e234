/*
 * Implements SpeechTranscriber with an on-device PocketSphinx recogniser, made only for the en-US
 * locale. start() opens the audio session, takes a recording number from the recogniser and feeds
 * it captured samples. Results and the capture's end arrive on other threads and are queued onto
 * the main thread, where they count only while their number still equals m_recording. stop()
 * drains the capture, ends the recogniser's audio and waits up to m_finalResultWait for
 * recognitionEnded before returning the latest transcript. tearDownAudio is the only place that
 * resets m_recording to zero.
 */
#include "voice/AppleSpeechTranscriber.h"

#include "platform/AudioCaptureError.h"
#include "platform/AudioSession.h"
#include "platform/RecordPermission.h"
#include "voice/SpeechEngine.h"
#include "voice/SpeechError.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QPointer>

using namespace Qt::StringLiterals;

AppleSpeechTranscriber::AppleSpeechTranscriber(const QString &localeIdentifier, const QString &modelFolder,
                                               std::chrono::milliseconds finalResultWait, QObject *parent)
    : SpeechTranscriber(parent)
    , m_finalResultWait(finalResultWait)
{
    // Any other locale leaves no recogniser, so isAvailable is false and start throws.
    if (localeIdentifier == u"en-US"_s)
        m_recognizer = std::make_unique<PocketSphinxRecognizer>(modelFolder);
}

AppleSpeechTranscriber::~AppleSpeechTranscriber() = default;

QString AppleSpeechTranscriber::displayName() const
{
    return SpeechEngine(SpeechEngine::apple).displayName();
}

bool AppleSpeechTranscriber::isAvailable() const
{
    return m_recognizer && m_recognizer->isAvailable();
}

void AppleSpeechTranscriber::setOnModelLoadStateChange(ModelLoadStateHandler handler)
{
    m_onModelLoadStateChange = std::move(handler);
}

QCoro::Task<bool> AppleSpeechTranscriber::requestPermission()
{
    // pocketsphinx recognises on this machine and asks nobody; the
    // microphone is the one permission left.
    co_return co_await RecordPermission::request();
}

QCoro::Task<> AppleSpeechTranscriber::prepare()
{
    // Nothing needs preparing.
    co_return;
}

QCoro::Task<> AppleSpeechTranscriber::start(PartialHandler partialHandler)
{
    if (!isAvailable())
        throw SpeechError::unavailable(SpeechError::recognizerUnavailableDetail());
    // Any earlier recording is ended first; its late results then fail the number check in
    // deliver.
    tearDownAudio();
    m_latestTranscript.clear();
    m_partialHandler = std::move(partialHandler);
    AudioSession::activateForRecording();

    QPointer<AppleSpeechTranscriber> self(this);
    const quint64 recording =
        m_recognizer->begin([self](quint64 task, std::optional<QString> text, bool isFinal) {
            // On the recogniser's thread: the result is handled on the main thread.
            QMetaObject::invokeMethod(
                self, [self, task, text = std::move(text), isFinal] { self->deliver(task, text, isFinal); },
                Qt::QueuedConnection);
        });
    // Kept so that delivery and capture-end handlers can tell this recording from later ones.
    m_recording = recording;
    PocketSphinxRecognizer *recognizer = m_recognizer.get();
    // Made outside the co_await: GCC 12 destroys temporaries made inside a
    // co_await expression twice.
    QFuture<void> capturing = m_capture.start(
        [recognizer, recording](std::vector<float> samples) { recognizer->append(recording, std::move(samples)); },
        [self, recording](QString description) {
            // On the audio thread, after its last chunk went to the recogniser.
            QMetaObject::invokeMethod(
                self, [self, recording, description] { self->takeCaptureEnd(recording, description); },
                Qt::QueuedConnection);
        });
    std::optional<QString> failure;
    try {
        // Resumes when the capture ends. An AudioCaptureError becomes the failure; a normal end
        // returns without throwing.
        co_await capturing;
    } catch (const AudioCaptureError &error) {
        failure = error.errorDescription();
    }
    if (!self || !failure)
        co_return;
    // Audio is torn down only if no newer recording has begun meanwhile, so a restart is never
    // cancelled by an old failure.
    if (m_recording == recording)
        tearDownAudio();
    throw SpeechError::recognitionFailed(*failure);
}

QCoro::Task<QString> AppleSpeechTranscriber::stop()
{
    QPointer<AppleSpeechTranscriber> self(this);
    // The number is read before suspending; a cancel or a new start while waiting changes
    // m_recording, and then the recogniser is not told to end.
    const quint64 recording = m_recording;
    if (recording != 0) {
        // The capture hands the recogniser what it still holds before this
        // ends, or what came before it gave up.
        QFuture<std::optional<QString>> stopping = m_capture.stop();
        const std::optional<QString> cutShort = co_await stopping;
        if (!self)
            co_return QString();
        if (m_recording == recording) {
            if (cutShort)
                Q_EMIT stopCutShort(*cutShort);
            m_recognizer->endAudio(recording);
            // recognitionEnded comes from tearDownAudio, for example after deliver gets a final
            // result. On timeout the wait simply ends and the transcript so far is returned.
            co_await qCoro(this, &AppleSpeechTranscriber::recognitionEnded, m_finalResultWait);
            if (!self)
                co_return QString();
        }
    }
    // Copied before tearDownAudio; stop keeps the transcript, while cancel clears it.
    const QString text = m_latestTranscript;
    tearDownAudio();
    co_return text;
}

void AppleSpeechTranscriber::cancel()
{
    tearDownAudio();
    m_latestTranscript.clear();
}

void AppleSpeechTranscriber::deliver(quint64 recording, const std::optional<QString> &text, bool isFinal)
{
    // Zero or a number other than m_recording marks a stale result.
    if (recording == 0 || recording != m_recording)
        return;
    // A result without text still lets a final flag end the recording.
    if (text) {
        m_latestTranscript = *text;
        if (m_partialHandler)
            m_partialHandler(*text);
    }
    // The handler may have cancelled or restarted meanwhile.
    if (isFinal && recording == m_recording)
        tearDownAudio();
}

void AppleSpeechTranscriber::takeCaptureEnd(quint64 recording, const QString &description)
{
    // A capture end from an earlier recording is ignored.
    if (recording != 0 && recording == m_recording)
        Q_EMIT captureEnded(description);
}

void AppleSpeechTranscriber::tearDownAudio()
{
    // The capture is cancelled first, so no more chunks reach the recogniser.
    m_capture.cancel();
    const bool held = m_recording != 0;
    if (held)
        m_recognizer->cancel(m_recording);
    m_recording = 0;
    m_partialHandler = nullptr;
    AudioSession::deactivate();
    // recognitionEnded fires only when a recording was held; it is the signal stop() waits for.
    if (held)
        Q_EMIT recognitionEnded();
}
