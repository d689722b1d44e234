#pragma once

#include "platform/AudioCapture.h"
#include "platform/PocketSphinxRecognizer.h"
#include "voice/SpeechTranscriber.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// The platform engine (the stored id "apple" names it): live recognition of
// the microphone by pocketsphinx, with interim text while the person speaks.
// It needs no model download and never reports a model-load state.
//
// Each recording is one recognition task, numbered; results come back from
// the recogniser's thread tagged with it, and those of a recording that
// has ended (stopped, cancelled, replaced) are dropped, so they never set
// the transcript, reach a later partialHandler or end a later recording.
// stop hands the rest of the captured audio to the recogniser and waits for
// its final result over all of it (at most the final-result time-out, by
// default finalResultTimeout, then the last text it delivered).
class AppleSpeechTranscriber : public SpeechTranscriber
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds finalResultTimeout{2000};

    // The recogniser exists only for "en-US", the one model installed.
    explicit AppleSpeechTranscriber(const QString &localeIdentifier,
                                    const QString &modelFolder = PocketSphinxRecognizer::defaultModelFolder(),
                                    std::chrono::milliseconds finalResultWait = finalResultTimeout,
                                    QObject *parent = nullptr);
    ~AppleSpeechTranscriber() override;

    QString displayName() const override;
    // The recogniser exists, has its model files and its decoder is up.
    bool isAvailable() const override;
    // Stored; this engine has no model to load and never calls it.
    void setOnModelLoadStateChange(ModelLoadStateHandler handler) override;

    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> prepare() override;
    // Throws SpeechError: unavailable when the recogniser cannot be used,
    // recognitionFailed with the capture's description when the microphone
    // does not open (nothing is held afterwards).
    QCoro::Task<> start(PartialHandler partialHandler) override;
    QCoro::Task<QString> stop() override;
    void cancel() override;

    // The most recent text of the current (or last stopped) recording.
    QString latestTranscript() const { return m_latestTranscript; }

Q_SIGNALS:
    // The current recording's recognition ended: its final result came, the
    // recogniser failed, or it was torn down.
    void recognitionEnded();

private:
    void deliver(quint64 recording, const std::optional<QString> &text, bool isFinal);
    void takeCaptureEnd(quint64 recording, const QString &description);
    // Releases everything one recording holds; safe when nothing is held.
    void tearDownAudio();

    // Declared before the capture, whose audio thread feeds it.
    std::unique_ptr<PocketSphinxRecognizer> m_recognizer;
    std::chrono::milliseconds m_finalResultWait;
    AudioCapture m_capture;
    // The current recording's task; 0 when none.
    quint64 m_recording = 0;
    QString m_latestTranscript;
    PartialHandler m_partialHandler;
    ModelLoadStateHandler m_onModelLoadStateChange;
};
