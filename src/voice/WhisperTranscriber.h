#pragma once

#include "platform/AudioCapture.h"
#include "voice/SpeechTranscriber.h"
#include "voice/WhisperModel.h"
#include "voice/WhisperModelFile.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class WhisperEngine;
class WhisperModelDownloader;

// The on-device engine: downloads and loads its Whisper model on first use
// (or ahead through prepare), reporting each step as a model-load state;
// records the microphone as 16 kHz mono samples while capturing; and
// transcribes all of them in one pass when the recording stops. It has no
// interim text.
//
// Only files the downloader verified reach the engine loader. One load runs
// at a time: a second request while one is under way waits for it. Chunks
// carry their recording's number, so a cancelled or earlier recording's
// audio never lands in a later one; stop takes what the capture still holds
// before it transcribes. The samples stay in memory only.
class WhisperTranscriber : public SpeechTranscriber
{
    Q_OBJECT

public:
    using EngineLoader = std::function<QCoro::Task<std::shared_ptr<WhisperEngine>>(QString modelPath)>;

    WhisperTranscriber(WhisperModelFile modelFile, std::shared_ptr<WhisperModelDownloader> downloader,
                       EngineLoader loadEngine, QObject *parent = nullptr);
    ~WhisperTranscriber() override;

    // The app's transcriber for a model: whisper.cpp's file from its
    // published location into the data folder, and whisper.cpp itself.
    static std::unique_ptr<WhisperTranscriber> forModel(WhisperModel model, QObject *parent = nullptr);
    static EngineLoader whisperCppLoader(int computeThreads);

    // The results' texts joined with single spaces, trimmed at both ends.
    static QString joinedText(const QStringList &texts);
    // What the load state and a failed start say: "Couldn't download the
    // Whisper model: " or "Failed to load Whisper model: ", then why.
    static QString downloadFailureText(const std::exception &error);
    static QString loadFailureText(const std::exception &error);

    QString displayName() const override;
    bool isAvailable() const override { return true; }
    void setOnModelLoadStateChange(ModelLoadStateHandler handler) override;

    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> prepare() override;
    // Throws SpeechError (unavailable) when the model cannot be loaded, and
    // the capture's AudioCaptureError unchanged when the microphone does not
    // open. A cancel while the model loads ends the start without opening
    // the microphone.
    QCoro::Task<> start(PartialHandler partialHandler) override;
    QCoro::Task<QString> stop() override;
    void cancel() override;

    bool isCapturing() const { return m_isCapturing; }

private:
    // Throws SpeechError (unavailable) with the failure's text.
    QCoro::Task<> loadModel();
    QCoro::Task<> runLoad(std::shared_ptr<QPromise<void>> loaded);
    void report(const ModelLoadState &state);
    void append(quint64 recording, const std::vector<float> &chunk);

    WhisperModelFile m_modelFile;
    std::shared_ptr<WhisperModelDownloader> m_downloader;
    EngineLoader m_loadEngine;
    std::shared_ptr<WhisperEngine> m_engine;
    QFuture<void> m_loading;
    ModelLoadState m_loadState = ModelLoadState::idle();
    AudioCapture m_capture;
    std::vector<float> m_samples;
    quint64 m_recording = 0;
    PartialHandler m_partialHandler;
    bool m_isCapturing = false;
    ModelLoadStateHandler m_onModelLoadStateChange;
};
