#pragma once

#include "platform/AudioCapture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPromise>

#include <atomic>
#include <memory>

class QAudioSource;
class QIODevice;
class SampleRateConverter;

// The audio thread's side of AudioCapture: owns the open stream, the
// converter and the bytes of a buffer not yet complete.
class AudioCaptureWorker : public QObject
{
    Q_OBJECT

public:
    AudioCaptureWorker();
    ~AudioCaptureWorker() override;

    void start(const QAudioDevice &device, AudioCapture::ChunkHandler handler,
               std::shared_ptr<std::atomic<bool>> live, QPromise<void> &started);
    // With handOnTail the rest of the stream and the converter's tail are
    // handed on before the stream closes.
    void stop(bool handOnTail);

private:
    void open(const QAudioDevice &device);
    void readAvailable();
    void handOn(const QByteArray &bytes);
    void handOnSamples(std::vector<float> samples);
    void release();

    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    QAudioFormat m_format;
    std::unique_ptr<SampleRateConverter> m_converter;
    QByteArray m_pending;
    AudioCapture::ChunkHandler m_handler;
    std::shared_ptr<std::atomic<bool>> m_live;
};
