#pragma once

#include "voice/ModelLoadState.h"
#include "voice/SpeechEngine.h"
#include "voice/SpeechTranscriber.h"
#include "voice/WhisperModel.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The one long-lived owner of voice input: the three voice settings, the
// transcriber for the chosen engine and model (rebuilt whole when the choice
// changes, its model preloaded in the background for the on-device engine),
// and one recording at a time. Screens show its properties.
//
// Operations interleave only at their awaits, so each one checks afterwards
// that nothing overtook it: a transcriber replaced since is no longer heard
// (its model-load reports would show the old model's state), a start while
// another is under way returns at once (it would open a second capture), and
// a second stop while one waits returns at once, and a cancel or a reload
// wins over a start or stop that is still waiting on the engine (no capture
// is left open, and no dropped text comes back as the transcript). A start
// that a cancel overtook keeps no later start out, however long its engine
// takes to give up. A stop while the start is still waiting on the engine
// waits for it: a start that fails says why, and the last recording's text
// stays.
//
// A recording whose microphone stops on its own is stopped at once, with
// the error saying why: its transcript is then the text of what was heard,
// and it stays until a later start has begun recording. A stop that gave up
// on the end of the recording (the sound server did not answer) says so too.
//
// Interim text reaches the transcript at most every interimPacing (the
// latest text each time), since every change redraws the sheet's window;
// a first change after a pause shows at once, and a stop's final text
// replaces whatever interim text was still to come.
class VoiceInputController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the one voice controller and hands it to its screens.")

    /// From the start of a recording until its stop has given the text.
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    /// The recording is stopping: the microphone is closed and the engine
    /// works out its final text.
    Q_PROPERTY(bool isFinishing READ isFinishing NOTIFY isFinishingChanged)
    /// The last recording ended with no text at all; false again at the
    /// next start or cancel.
    Q_PROPERTY(bool heardNothing READ heardNothing NOTIFY heardNothingChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    /// Empty when there is none.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(ModelLoadState modelLoadState READ modelLoadState NOTIFY modelLoadStateChanged)

public:
    static constexpr std::chrono::milliseconds interimPacing{250};

    using TranscriberFactory = std::function<std::unique_ptr<SpeechTranscriber>(SpeechEngine, WhisperModel)>;

    // The app's controller, with the real engines.
    explicit VoiceInputController(QObject *parent = nullptr);
    // Tests hand in the engines they script.
    explicit VoiceInputController(TranscriberFactory makeTranscriber, QObject *parent = nullptr);
    ~VoiceInputController() override;

    // The platform engine for "en-US", or whisper.cpp with the model.
    static std::unique_ptr<SpeechTranscriber> makeSpeechTranscriber(SpeechEngine engine, WhisperModel model);

    bool isRecording() const { return m_isRecording; }
    bool isFinishing() const { return m_stopping; }
    bool heardNothing() const { return m_heardNothing; }
    QString transcript() const { return m_transcript; }
    QString errorMessage() const { return m_errorMessage; }
    ModelLoadState modelLoadState() const { return m_modelLoadState; }
    SpeechTranscriber *transcriber() const { return m_transcriber.get(); }

    // The settings' raw values as stored ("" when missing).
    QString storedEngine() const;
    void setStoredEngine(const QString &raw);
    QString storedWhisperModel() const;
    void setStoredWhisperModel(const QString &raw);
    QString storedMode() const;
    void setStoredMode(const QString &raw);

    Q_INVOKABLE void reloadTranscriber();
    // Loads the on-device engine's model again after a failed download or
    // load; nothing for the platform engine.
    Q_INVOKABLE void retryModelLoad();
    void setWhisperModel(WhisperModel model);

    QCoro::Task<> prepareTranscriber();
    // The outcome is in the properties.
    QCoro::Task<> start();
    QCoro::Task<QString> stop();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void isRecordingChanged();
    void isFinishingChanged();
    void heardNothingChanged();
    void transcriptChanged();
    void errorMessageChanged();
    void modelLoadStateChanged();
    // Sent by a writer of the stored settings whose screens must refresh;
    // writing a setting does not send it.
    void settingsChanged();
    // The start under way has begun recording or failed; a stop waits for it.
    void startEnded();

private:
    void endStart();
    // Ends the recording at once, as a cancel or a reload does: a start or
    // stop still waiting on the engine gives up when it resumes.
    void overtakeRecording();
    void installTranscriber();
    void startBackgroundPreload();
    void takeCaptureEnd(const QString &description);
    void takeStopCutShort(const QString &description);
    void setRecording(bool recording);
    void setStopping(bool stopping);
    void setHeardNothing(bool heardNothing);
    void showInterim(const QString &text);
    void setTranscript(const QString &text);
    void setErrorMessage(const QString &message);
    void setModelLoadState(const ModelLoadState &state);

    TranscriberFactory m_makeTranscriber;
    bool m_isRecording = false;
    QString m_transcript;
    // Counts the transcript's changes, so a start learns that its recording
    // has shown text of its own.
    quint64 m_transcriptChanges = 0;
    QString m_errorMessage;
    ModelLoadState m_modelLoadState = ModelLoadState::idle();
    std::unique_ptr<SpeechTranscriber> m_transcriber;
    // Which transcriber is current; reports of earlier ones are ignored.
    quint64 m_generation = 0;
    // Counts cancels, so a start or stop learns one came during its await.
    quint64 m_cancels = 0;
    // A start is under way; a cancel ends it for everyone but itself.
    bool m_starting = false;
    bool m_stopping = false;
    bool m_heardNothing = false;
    // Holds interim text back to the pace; its latest text waits here.
    QTimer m_interimPacing;
    std::optional<QString> m_pendingInterim;
};
