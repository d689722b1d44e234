#include "voice/VoiceInputController.h"

#include "platform/AudioCaptureError.h"
#include "platform/UserDefaults.h"
#include "voice/AppleSpeechTranscriber.h"
#include "voice/SpeechError.h"
#include "voice/VoiceSettings.h"
#include "voice/WhisperTranscriber.h"

#include <QCoroSignal>
#include <QPointer>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString stored(QLatin1StringView key)
{
    return UserDefaults::standard()->string(key).value_or(QString());
}

void store(QLatin1StringView key, const QString &raw)
{
    UserDefaults::standard()->set(key, raw);
}

} // namespace

VoiceInputController::VoiceInputController(QObject *parent)
    : VoiceInputController(&VoiceInputController::makeSpeechTranscriber, parent)
{
}

VoiceInputController::VoiceInputController(TranscriberFactory makeTranscriber, QObject *parent)
    : QObject(parent)
    , m_makeTranscriber(std::move(makeTranscriber))
{
    m_interimPacing.setSingleShot(true);
    m_interimPacing.setInterval(interimPacing);
    connect(&m_interimPacing, &QTimer::timeout, this, [this] {
        if (m_pendingInterim)
            showInterim(*std::exchange(m_pendingInterim, std::nullopt));
    });
    installTranscriber();
}

VoiceInputController::~VoiceInputController()
{
    if (m_transcriber)
        m_transcriber->cancel();
}

std::unique_ptr<SpeechTranscriber> VoiceInputController::makeSpeechTranscriber(SpeechEngine engine, WhisperModel model)
{
    if (engine == SpeechEngine::whisper)
        return WhisperTranscriber::forModel(model);
    return std::make_unique<AppleSpeechTranscriber>(u"en-US"_s);
}

QString VoiceInputController::storedEngine() const
{
    return stored(VoiceSettings::engineKey);
}

void VoiceInputController::setStoredEngine(const QString &raw)
{
    store(VoiceSettings::engineKey, raw);
}

QString VoiceInputController::storedWhisperModel() const
{
    return stored(VoiceSettings::whisperModelKey);
}

void VoiceInputController::setStoredWhisperModel(const QString &raw)
{
    store(VoiceSettings::whisperModelKey, raw);
}

QString VoiceInputController::storedMode() const
{
    return stored(VoiceSettings::modeKey);
}

void VoiceInputController::setStoredMode(const QString &raw)
{
    store(VoiceSettings::modeKey, raw);
}

void VoiceInputController::reloadTranscriber()
{
    // The recording ends with its engine, as a cancel would end it, but the
    // sheet still shows what was said.
    overtakeRecording();
    installTranscriber();
}

void VoiceInputController::overtakeRecording()
{
    ++m_cancels;
    m_transcriber->cancel();
    setRecording(false);
    setStopping(false);
    // The start still waiting on the engine gives up when it resumes; the
    // next start need not wait for that.
    endStart();
}

void VoiceInputController::installTranscriber()
{
    // The old transcriber goes first: its own load, if any, carries on and
    // installs its file, but it is no longer heard.
    m_transcriber = m_makeTranscriber(VoiceSettings::engine(), VoiceSettings::whisperModel());
    connect(m_transcriber.get(), &SpeechTranscriber::captureEnded, this, &VoiceInputController::takeCaptureEnd);
    connect(m_transcriber.get(), &SpeechTranscriber::stopCutShort, this, &VoiceInputController::takeStopCutShort);
    const quint64 generation = ++m_generation;
    setModelLoadState(ModelLoadState::idle());
    m_transcriber->setOnModelLoadStateChange([self = QPointer(this), generation](const ModelLoadState &state) {
        if (self && self->m_generation == generation)
            self->setModelLoadState(state);
    });
    startBackgroundPreload();
}

void VoiceInputController::startBackgroundPreload()
{
    if (VoiceSettings::engine() != SpeechEngine::whisper)
        return;
    // Queued, so creation and reloads return before any model work begins.
    QMetaObject::invokeMethod(this, [this] { prepareTranscriber(); }, Qt::QueuedConnection);
}

void VoiceInputController::retryModelLoad()
{
    if (m_modelLoadState.phase() == ModelLoadState::Phase::Failed)
        startBackgroundPreload();
}

void VoiceInputController::setWhisperModel(WhisperModel model)
{
    setStoredWhisperModel(model.rawValue());
    if (VoiceSettings::engine() == SpeechEngine::whisper)
        reloadTranscriber();
}

QCoro::Task<> VoiceInputController::prepareTranscriber()
{
    if (!m_transcriber->isAvailable())
        co_return;
    QCoro::Task<> preparing = m_transcriber->prepare();
    co_await std::move(preparing);
}

void VoiceInputController::endStart()
{
    if (!std::exchange(m_starting, false))
        return;
    Q_EMIT startEnded();
}

QCoro::Task<> VoiceInputController::start()
{
    if (m_starting)
        co_return;
    const QPointer self(this);
    const quint64 cancels = m_cancels;
    m_starting = true;
    setErrorMessage(QString());
    if (!m_transcriber->isAvailable()) {
        setErrorMessage(u"Voice input is unavailable: %1 isn't available on this device/build."_s.arg(
            m_transcriber->displayName()));
        endStart();
        co_return;
    }
    QCoro::Task<bool> asking = m_transcriber->requestPermission();
    const bool granted = co_await std::move(asking);
    if (!self)
        co_return;
    if (m_cancels != cancels)
        co_return;
    if (!granted) {
        setErrorMessage(SpeechError::notAuthorized().errorDescription());
        endStart();
        co_return;
    }
    setHeardNothing(false);
    setRecording(true);
    // The text of the last recording stays until this one has begun.
    const quint64 transcriptBefore = m_transcriptChanges;
    const QPointer<SpeechTranscriber> engine = m_transcriber.get();
    SpeechTranscriber::PartialHandler onPartial = [self, engine, cancels](const QString &text) {
        if (self && self->m_cancels == cancels && self->m_transcriber.get() == engine)
            self->showInterim(text);
    };
    std::optional<QString> failure;
    try {
        QCoro::Task<> starting = engine->start(std::move(onPartial));
        co_await std::move(starting);
    } catch (const SpeechError &error) {
        failure = error.errorDescription();
    } catch (const AudioCaptureError &error) {
        failure = error.errorDescription();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (!self)
        co_return;
    if (m_cancels != cancels) {
        // The cancel came while the engine was starting: whatever it opened
        // is closed again, unless a later start has the engine now, and its
        // failure is no news to anyone.
        if (engine && !m_starting && !m_isRecording)
            engine->cancel();
        co_return;
    }
    if (failure) {
        setRecording(false);
        setErrorMessage(*failure);
    } else if (m_transcriptChanges == transcriptBefore) {
        setTranscript(QString());
    }
    endStart();
}

QCoro::Task<QString> VoiceInputController::stop()
{
    // A second stop while one waits on the engine would stop it twice, and
    // its empty answer could wipe the first one's text.
    if (!m_isRecording || m_stopping)
        co_return QString();
    const QPointer self(this);
    const quint64 cancels = m_cancels;
    setStopping(true);
    // The microphone is not open yet: the recording begins or fails first.
    // A start that fails says why and leaves the last recording's text.
    if (m_starting) {
        co_await qCoro(this, &VoiceInputController::startEnded);
        if (!self || m_cancels != cancels)
            co_return QString();
        if (!m_isRecording) {
            setStopping(false);
            co_return QString();
        }
    }
    QCoro::Task<QString> stopping = m_transcriber->stop();
    const QString text = co_await std::move(stopping);
    // A cancel meanwhile ended this stop's recording, and its finishing.
    if (!self || m_cancels != cancels)
        co_return QString();
    setTranscript(text);
    setHeardNothing(text.isEmpty());
    setRecording(false);
    setStopping(false);
    co_return text;
}

void VoiceInputController::cancel()
{
    overtakeRecording();
    setTranscript(QString());
    setHeardNothing(false);
}

void VoiceInputController::takeCaptureEnd(const QString &description)
{
    // A stop under way gives the text of the recording already.
    if (!m_isRecording || m_stopping)
        return;
    setErrorMessage(SpeechError::microphoneStopped(description).errorDescription());
    stop();
}

void VoiceInputController::takeStopCutShort(const QString &description)
{
    // The stop under way gives what was heard until then.
    if (m_stopping)
        setErrorMessage(SpeechError::microphoneStopped(description).errorDescription());
}

void VoiceInputController::setRecording(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    Q_EMIT isRecordingChanged();
}

void VoiceInputController::setStopping(bool stopping)
{
    if (m_stopping == stopping)
        return;
    m_stopping = stopping;
    Q_EMIT isFinishingChanged();
}

void VoiceInputController::setHeardNothing(bool heardNothing)
{
    if (m_heardNothing == heardNothing)
        return;
    m_heardNothing = heardNothing;
    Q_EMIT heardNothingChanged();
}

void VoiceInputController::showInterim(const QString &text)
{
    if (m_interimPacing.isActive()) {
        m_pendingInterim = text;
        return;
    }
    setTranscript(text);
    m_interimPacing.start();
}

void VoiceInputController::setTranscript(const QString &text)
{
    m_interimPacing.stop();
    m_pendingInterim.reset();
    if (m_transcript == text)
        return;
    m_transcript = text;
    ++m_transcriptChanges;
    Q_EMIT transcriptChanged();
}

void VoiceInputController::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void VoiceInputController::setModelLoadState(const ModelLoadState &state)
{
    if (m_modelLoadState == state)
        return;
    m_modelLoadState = state;
    Q_EMIT modelLoadStateChanged();
}
