#pragma once

#include "platform/AudioCapture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPromise>

#include <atomic>
#include <memory>

class PulseAudioDefaultSource;
class QAudioSource;
class QIODevice;
class SampleRateConverter;

// The audio thread's side of AudioCapture: owns the open stream, the
// converter and the bytes of a buffer not yet complete.
//
// The stream is on the sound server's default source. Qt Multimedia lists no
// monitor sources and does not tell which source is the default (it offers
// the first one it lists), so the server is asked. A default source that Qt
// lists is recorded through Qt; any other (a monitor) through the server's
// own stream, read a buffer at a time between the thread's other events.
class AudioCaptureWorker : public QObject
{
    Q_OBJECT

public:
    AudioCaptureWorker();
    ~AudioCaptureWorker() override;

    // `listed`: the inputs Qt lists, from the main thread.
    void start(const QList<QAudioDevice> &listed, AudioCapture::ChunkHandler handler,
               std::shared_ptr<std::atomic<bool>> live, QPromise<void> &started);
    // With handOnTail the rest of the stream and the converter's tail are
    // handed on before the stream closes.
    void stop(bool handOnTail);

private:
    void openDefault(const QList<QAudioDevice> &listed);
    void open(const QAudioDevice &device);
    // Reads the server's stream one buffer per turn of the event loop, so
    // that stop and the next start are served between buffers.
    void readServerSource(quint64 recording);
    void readAvailable();
    void handOn(const QByteArray &bytes);
    void handOnSamples(std::vector<float> samples);
    void release();

    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<PulseAudioDefaultSource> m_serverSource;
    // Tells the reads of a server stream from those of the one before it.
    quint64 m_recording = 0;
    QIODevice *m_input = nullptr;
    QAudioFormat m_format;
    std::unique_ptr<SampleRateConverter> m_converter;
    QByteArray m_pending;
    AudioCapture::ChunkHandler m_handler;
    std::shared_ptr<std::atomic<bool>> m_live;
};
