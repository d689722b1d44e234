#include "platform/AudioCaptureWorker.h"

#include "platform/AudioCaptureError.h"
#include "platform/AudioCaptureReceiver.h"
#include "platform/ContextContinuation.h"
#include "platform/MediaDeviceList.h"
#include "platform/PulseAudioDefaultSource.h"
#include "platform/PulseAudioServerQuery.h"
#include "platform/SampleRateConverter.h"

#include <QAudioSource>
#include <QFuture>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return u"The audio input could not be opened."_s;
    case QAudio::IOError:
        return AudioCaptureError::unreadable().errorDescription();
    case QAudio::UnderrunError:
    case QAudio::FatalError:
        return u"The audio input failed."_s;
    case QAudio::NoError:
        break;
    }
    return {};
}

// The recogniser's own format where the device takes it (the sound server
// then converts, as it does for the server's own stream), so that a buffer
// holds more time and the thread wakes less often; else the device's own.
QAudioFormat recordingFormat(const QAudioDevice &device)
{
    QAudioFormat speech;
    speech.setSampleRate(SampleRateConverter::targetSampleRate);
    speech.setChannelCount(1);
    speech.setSampleFormat(QAudioFormat::Float);
    return device.isFormatSupported(speech) ? speech : device.preferredFormat();
}

// The server's default source, asked by `deadline`; nothing (and `wanted`
// false) when the recording was cancelled meanwhile. Without a server there
// is nothing to record from: Qt's audio goes through the same server, and
// the devices it still lists are those of a server that has gone.
std::optional<QByteArray> defaultSourceName(const std::atomic<bool> &wanted, QDeadlineTimer deadline)
{
    PulseAudioServerQuery server(&wanted, deadline);
    const bool connected = server.connect();
    if (!wanted.load())
        return std::nullopt;
    if (!connected)
        throw AudioCaptureError::noServer();
    std::optional<QByteArray> name = server.defaultSourceName();
    if (!name && wanted.load())
        throw AudioCaptureError::serverSilent();
    return name;
}

} // namespace

AudioCaptureWorker::AudioCaptureWorker() = default;

AudioCaptureWorker::~AudioCaptureWorker()
{
    release();
}

void AudioCaptureWorker::start(std::shared_ptr<AudioCaptureReceiver> receiver,
                               std::shared_ptr<OncePromise<void>> started, QDeadlineTimer deadline)
{
    release();
    const quint64 releases = m_releases;
    std::optional<QByteArray> name;
    try {
        name = defaultSourceName(receiver->isWanted(), deadline);
    } catch (...) {
        started->fail(std::current_exception());
        return;
    }
    // Cancelled while the server was asked: nothing more is asked of it, nor
    // of Qt's device list, whose first question sets Qt's audio up against
    // the server and waits on one that hangs for libpulse's half minute,
    // holding the process's end as long.
    if (!name) {
        started->succeed();
        return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
    continueInContext(
        MediaDeviceList::audioInputs(left), this,
        [this, releases, name, receiver = std::move(receiver), started,
         deadline](const QFuture<QList<QAudioDevice>> &listing) {
            // A stop, a cancel or another start came first.
            if (releases != m_releases || !receiver->isWanted().load()) {
                started->succeed();
                return;
            }
            try {
                openDefault(*name, listing.result(), receiver->isWanted(), deadline);
            } catch (...) {
                dropStream();
                // Cancelled while the stream opened: no news.
                if (receiver->isWanted().load())
                    started->fail(std::current_exception());
                else
                    started->succeed();
                return;
            }
            // Qt's source, deleted when its stream did not open, runs this
            // thread's events: a later call may have been served meanwhile.
            if (releases != m_releases)
                dropStream();
            else
                begin(receiver);
            started->succeed();
        });
}

void AudioCaptureWorker::begin(std::shared_ptr<AudioCaptureReceiver> receiver)
{
    m_receiver = std::move(receiver);
    const quint64 recording = ++m_recording;
    if (m_serverSource)
        QMetaObject::invokeMethod(this, [this, recording] { readServerSource(recording); }, Qt::QueuedConnection);
}

void AudioCaptureWorker::readServerSource(quint64 recording)
{
    if (!m_serverSource || recording != m_recording)
        return;
    std::optional<std::vector<float>> samples;
    try {
        samples = m_serverSource->read(m_receiver->isListening());
    } catch (const AudioCaptureError &error) {
        endOnItsOwn(error);
        return;
    }
    // The stop or cancel that interrupted the read is served next.
    if (!samples)
        return;
    handOnSamples(std::move(*samples));
    QMetaObject::invokeMethod(this, [this, recording] { readServerSource(recording); }, Qt::QueuedConnection);
}

void AudioCaptureWorker::openDefault(const QByteArray &name, const QList<QAudioDevice> &listed,
                                     const std::atomic<bool> &wanted, QDeadlineTimer deadline)
{
    const auto device =
        std::find_if(listed.cbegin(), listed.cend(), [&](const QAudioDevice &input) { return input.id() == name; });
    if (device != listed.cend()) {
        try {
            open(*device);
            return;
        } catch (const AudioCaptureError &) {
            // The server answered a moment ago, so Qt's connection to it is
            // what failed: the server's own stream records the same source.
            closeQtStream();
        }
    }
    m_serverSource = std::make_unique<PulseAudioDefaultSource>(AudioCapture::framesPerBuffer, &wanted, deadline);
}

void AudioCaptureWorker::open(const QAudioDevice &device)
{
    if (device.isNull())
        throw AudioCaptureError::noInput();
    m_format = recordingFormat(device);
    m_converter = std::make_unique<SampleRateConverter>(m_format.sampleRate(), m_format.channelCount());
    if (!m_format.isValid() || !m_converter->isValid())
        throw AudioCaptureError(u"The audio input's format is not supported."_s);
    m_source = std::make_unique<QAudioSource>(device, m_format);
    m_source->setBufferSize(AudioCapture::framesPerBuffer * m_format.bytesPerFrame());
    m_processedUSecs = 0;
    m_clockStopped.invalidate();
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError)
        throw AudioCaptureError(describe(m_source->error()));
    connect(m_input, &QIODevice::readyRead, this, &AudioCaptureWorker::readAvailable);
    connect(m_source.get(), &QAudioSource::stateChanged, this, &AudioCaptureWorker::takeState);
}

void AudioCaptureWorker::stop(bool handOnTail)
{
    std::optional<AudioCaptureError> failure;
    if (handOnTail) {
        if (m_serverSource) {
            try {
                m_serverSource->awaitHeld();
            } catch (const AudioCaptureError &error) {
                failure = error;
            }
            handOnSamples(m_serverSource->readArrived());
        } else if (m_input && m_source) {
            readQtStream();
        }
        handOnRest();
    }
    release();
    if (failure)
        throw *failure;
}

void AudioCaptureWorker::readAvailable()
{
    if (!m_input)
        return;
    if (const std::optional<AudioCaptureError> loss = readQtStream())
        endAfterQtSignal(*loss);
}

std::optional<AudioCaptureError> AudioCaptureWorker::readQtStream()
{
    std::optional<AudioCaptureError> loss = qtStreamLoss();
    if (!loss && !m_clockStopped.isValid())
        takeBytes(m_input->readAll());
    return loss;
}

// Qt's stream ends with a state of its own where Qt notices the end: on
// PulseAudio, when the connection to the sound server broke, with an error
// that does not say so.
void AudioCaptureWorker::takeState(QAudio::State state)
{
    if (state != QAudio::StoppedState || !m_source)
        return;
    const QAudio::Error error = m_source->error();
    endAfterQtSignal(recordsNoMore().value_or(
        error == QAudio::NoError ? AudioCaptureError::inputClosed() : AudioCaptureError(describe(error))));
}

// Qt's source goes on using itself after it has sent a signal, so the
// recording ends (and the source is deleted) on the next turn of the loop;
// nothing more is read from it meanwhile.
void AudioCaptureWorker::endAfterQtSignal(const AudioCaptureError &why)
{
    disconnect(m_source.get(), nullptr, this, nullptr);
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    QMetaObject::invokeMethod(
        this,
        [this, recording = m_recording, why] {
            if (recording == m_recording && m_source)
                endOnItsOwn(why);
        },
        Qt::QueuedConnection);
}

// Qt 6.4's PulseAudio source does not notice when the server ends its stream
// (the source removed with no other to move it to): its state stays active,
// each read gives nothing and prints a warning. The stream's clock, which
// only moves forward while the stream lives, then reads 0 for good. It also
// reads 0 for a moment when the server moves the stream to another source,
// until the server sends new timing. So when the clock first falls back the
// server is asked whether the app still records: no stream, or no server,
// ends the recording at once. Otherwise the stream is taken for lost once
// its clock has stayed back for lostClockTime; it is not read meanwhile
// (what it records waits in the server), which keeps the reads of a dead
// stream from being made.
std::optional<AudioCaptureError> AudioCaptureWorker::qtStreamLoss()
{
    const qint64 processed = m_source->processedUSecs();
    if (processed >= m_processedUSecs) {
        m_processedUSecs = processed;
        m_clockStopped.invalidate();
        return std::nullopt;
    }
    if (!m_clockStopped.isValid()) {
        m_clockStopped.start();
        return recordsNoMore();
    }
    if (m_clockStopped.elapsed() >= lostClockTime.count())
        return AudioCaptureError::inputClosed();
    return std::nullopt;
}

std::optional<AudioCaptureError> AudioCaptureWorker::recordsNoMore() const
{
    try {
        PulseAudioServerQuery server(m_receiver ? &m_receiver->isWanted() : nullptr);
        if (!server.connect())
            return AudioCaptureError::serverGone();
        if (server.ownRecordingCount() == 0)
            return AudioCaptureError::inputClosed();
    } catch (const AudioCaptureError &) {
        // A server that does not answer now may still be moving the stream.
    }
    return std::nullopt;
}

void AudioCaptureWorker::takeBytes(const QByteArray &bytes)
{
    m_pending += bytes;
    const qsizetype bufferBytes = AudioCapture::framesPerBuffer * m_format.bytesPerFrame();
    qsizetype taken = 0;
    for (; m_pending.size() - taken >= bufferBytes; taken += bufferBytes)
        handOn(m_pending.sliced(taken, bufferBytes));
    m_pending.remove(0, taken);
}

void AudioCaptureWorker::handOn(const QByteArray &bytes)
{
    const int sampleBytes = m_format.bytesPerSample();
    const qsizetype frameBytes = m_format.bytesPerFrame();
    if (sampleBytes <= 0 || bytes.size() < frameBytes)
        return;
    const qsizetype count = bytes.size() / frameBytes * m_format.channelCount();
    std::vector<float> interleaved(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        interleaved[size_t(i)] = m_format.normalizedSampleValue(bytes.constData() + i * sampleBytes);
    handOnSamples(m_converter->convert(interleaved));
}

void AudioCaptureWorker::handOnSamples(std::vector<float> samples)
{
    if (m_receiver)
        m_receiver->handOn(std::move(samples));
}

void AudioCaptureWorker::handOnRest()
{
    if (!m_converter)
        return;
    handOn(m_pending);
    m_pending.clear();
    handOnSamples(m_converter->finish());
}

void AudioCaptureWorker::endOnItsOwn(const AudioCaptureError &why)
{
    // What the stream gave before it ended is part of the recording.
    handOnRest();
    const std::shared_ptr<AudioCaptureReceiver> receiver = m_receiver;
    release();
    if (receiver)
        receiver->end(why.errorDescription());
}

void AudioCaptureWorker::release()
{
    // Qt's PulseAudio source runs this thread's pending events while it is
    // deleted, where the next start may be served: everything is let go of
    // first, so that start finds nothing held and its recording is kept.
    ++m_releases;
    // The server's stream reads the receiver's state until it goes.
    m_serverSource.reset();
    m_receiver.reset();
    closeQtStream();
}

void AudioCaptureWorker::dropStream()
{
    m_serverSource.reset();
    closeQtStream();
}

void AudioCaptureWorker::closeQtStream()
{
    std::unique_ptr<QAudioSource> source = std::move(m_source);
    if (source)
        disconnect(source.get(), nullptr, this, nullptr);
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_input = nullptr;
    m_converter.reset();
    m_pending.clear();
    if (source)
        source->stop();
}
