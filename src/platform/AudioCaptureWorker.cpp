#include "platform/AudioCaptureWorker.h"

#include "platform/AudioCaptureError.h"
#include "platform/PulseAudioDefaultSource.h"
#include "platform/SampleRateConverter.h"

#include <QAudioSource>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return u"The audio input could not be opened."_s;
    case QAudio::IOError:
        return u"The audio input could not be read."_s;
    case QAudio::UnderrunError:
    case QAudio::FatalError:
        return u"The audio input failed."_s;
    case QAudio::NoError:
        break;
    }
    return {};
}

} // namespace

AudioCaptureWorker::AudioCaptureWorker() = default;

AudioCaptureWorker::~AudioCaptureWorker()
{
    release();
}

void AudioCaptureWorker::start(const QList<QAudioDevice> &listed, AudioCapture::ChunkHandler handler,
                               std::shared_ptr<std::atomic<bool>> live, QPromise<void> &started)
{
    release();
    try {
        openDefault(listed);
    } catch (...) {
        release();
        started.setException(std::current_exception());
        started.finish();
        return;
    }
    m_handler = std::move(handler);
    m_live = std::move(live);
    if (m_serverSource)
        QMetaObject::invokeMethod(this, [this, recording = ++m_recording] { readServerSource(recording); },
                                  Qt::QueuedConnection);
    started.finish();
}

void AudioCaptureWorker::readServerSource(quint64 recording)
{
    if (!m_serverSource || recording != m_recording)
        return;
    std::optional<std::vector<float>> samples = m_serverSource->read();
    // A server that went away ends the recording, as Qt's stream would.
    if (!samples) {
        release();
        return;
    }
    handOnSamples(std::move(*samples));
    QMetaObject::invokeMethod(this, [this, recording] { readServerSource(recording); }, Qt::QueuedConnection);
}

void AudioCaptureWorker::openDefault(const QList<QAudioDevice> &listed)
{
    const std::optional<QByteArray> name = PulseAudioDefaultSource::name();
    // No server: whatever Qt offers, if anything.
    if (!name) {
        open(listed.value(0));
        return;
    }
    const auto device =
        std::find_if(listed.cbegin(), listed.cend(), [&](const QAudioDevice &input) { return input.id() == *name; });
    if (device != listed.cend())
        open(*device);
    else
        m_serverSource = std::make_unique<PulseAudioDefaultSource>(AudioCapture::framesPerBuffer);
}

void AudioCaptureWorker::open(const QAudioDevice &device)
{
    if (device.isNull())
        throw AudioCaptureError(u"No audio input device is available."_s);
    m_format = device.preferredFormat();
    m_converter = std::make_unique<SampleRateConverter>(m_format.sampleRate(), m_format.channelCount());
    if (!m_format.isValid() || !m_converter->isValid())
        throw AudioCaptureError(u"The audio input's format is not supported."_s);
    m_source = std::make_unique<QAudioSource>(device, m_format);
    m_source->setBufferSize(AudioCapture::framesPerBuffer * m_format.bytesPerFrame());
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError)
        throw AudioCaptureError(describe(m_source->error()));
    connect(m_input, &QIODevice::readyRead, this, &AudioCaptureWorker::readAvailable);
}

void AudioCaptureWorker::stop(bool handOnTail)
{
    if (m_serverSource && handOnTail)
        handOnSamples(m_serverSource->readHeld());
    if (!m_source) {
        release();
        return;
    }
    if (handOnTail) {
        readAvailable();
        handOn(m_pending);
        handOnSamples(m_converter->finish());
    }
    release();
}

void AudioCaptureWorker::readAvailable()
{
    if (!m_input)
        return;
    m_pending += m_input->readAll();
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
    if (samples.empty() || !m_handler || !m_live || !m_live->load())
        return;
    m_handler(std::move(samples));
}

void AudioCaptureWorker::release()
{
    // Qt's PulseAudio source runs this thread's pending events while it is
    // deleted, where the next start may be served: everything is let go of
    // first, so that start finds nothing held and its recording is kept.
    std::unique_ptr<QAudioSource> source = std::move(m_source);
    m_serverSource.reset();
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_input = nullptr;
    m_converter.reset();
    m_pending.clear();
    m_handler = nullptr;
    m_live.reset();
    if (source)
        source->stop();
}
