#pragma once

#include "platform/AudioCaptureError.h"
#include "platform/OncePromise.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QIODevice>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class AudioCaptureReceiver;
class PulseAudioDefaultSource;
class QAudioSource;
class SampleRateConverter;

// The audio thread's side of AudioCapture: owns the open stream, the
// converter and the bytes of a buffer not yet complete.
//
// The stream is on the sound server's default source. Qt Multimedia lists no
// monitor sources and does not tell which source is the default (it offers
// the first one it lists), so the server is asked. A default source that Qt
// lists is recorded through Qt; any other (a monitor) through the server's
// own stream, read a buffer at a time between the thread's other events (a
// read that waits gives way once the recording stops listening). The
// server's own stream also takes over when Qt cannot open its stream: Qt's
// connection to the server, once lost, is made again only if the server is
// back within a few seconds, and every later stream of Qt's fails.
//
// A start asks the server and then Qt's device list (MediaDeviceList, whose
// answer comes back to this thread), and opens the stream, all by one
// deadline; a stop, cancel or start that comes meanwhile overtakes it, and
// it opens nothing. Without a server it fails at once, and once cancelled
// it asks nothing more of the server or of Qt.
class AudioCaptureWorker : public QObject
{
    Q_OBJECT

public:
    // How long Qt's stream clock may stay back before the stream is taken
    // for lost: far longer than the server takes to send new timing.
    static constexpr std::chrono::milliseconds lostClockTime{750};

    AudioCaptureWorker();
    ~AudioCaptureWorker() override;

    // `started` ends once the stream is open, with why not when it does not
    // open by `deadline` (but for Qt's own stream, which the thread's caller
    // bounds), or without a stream when something overtook the start.
    void start(std::shared_ptr<AudioCaptureReceiver> receiver, std::shared_ptr<OncePromise<void>> started,
               QDeadlineTimer deadline);
    // With handOnTail the rest of the stream and the converter's tail are
    // handed on before the stream closes; throws AudioCaptureError when the
    // sound server did not give the rest (what came was handed on).
    void stop(bool handOnTail);

private:
    // Records from the stream opened, into `receiver`.
    void begin(std::shared_ptr<AudioCaptureReceiver> receiver);
    // `name`: the server's default source. The server's stream gives up
    // opening once `wanted` turns false.
    void openDefault(const QByteArray &name, const QList<QAudioDevice> &listed,
                     const std::atomic<bool> &wanted, QDeadlineTimer deadline);
    void open(const QAudioDevice &device);
    // Reads the server's stream one buffer per turn of the event loop, so
    // that stop and the next start are served between buffers.
    void readServerSource(quint64 recording);
    void readAvailable();
    // Reads Qt's stream while its clock runs; why it ended once it is taken
    // for lost.
    std::optional<AudioCaptureError> readQtStream();
    void takeState(QAudio::State state);
    std::optional<AudioCaptureError> qtStreamLoss();
    // Asks the server whether it still has the app's stream: why it ended
    // when there is no server or no stream, nothing otherwise.
    std::optional<AudioCaptureError> recordsNoMore() const;
    void takeBytes(const QByteArray &bytes);
    void handOn(const QByteArray &bytes);
    void handOnSamples(std::vector<float> samples);
    // The bytes of a buffer not yet complete and the converter's tail.
    void handOnRest();
    void endAfterQtSignal(const AudioCaptureError &why);
    void endOnItsOwn(const AudioCaptureError &why);
    void closeQtStream();
    // The stream opened, whichever it is.
    void dropStream();
    void release();

    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<PulseAudioDefaultSource> m_serverSource;
    // Tells a stream's reads and end from those of the one before it.
    quint64 m_recording = 0;
    // Counts the releases, so that a start waiting on Qt's device list learns
    // that a later call overtook it.
    quint64 m_releases = 0;
    // Qt's source deletes the device it reads into when its stream fails,
    // before it says so.
    QPointer<QIODevice> m_input;
    QAudioFormat m_format;
    // The last reading of Qt's stream clock (processedUSecs), and since when
    // it has read less (invalid while it runs).
    qint64 m_processedUSecs = 0;
    QElapsedTimer m_clockStopped;
    std::unique_ptr<SampleRateConverter> m_converter;
    QByteArray m_pending;
    std::shared_ptr<AudioCaptureReceiver> m_receiver;
};
