#include "platform/AudioCapture.h"

#include "platform/AudioCaptureError.h"
#include "platform/AudioCaptureReceiver.h"
#include "platform/AudioCaptureThread.h"
#include "platform/AudioCaptureWorker.h"
#include "platform/MediaDeviceList.h"
#include "platform/PulseAudioConnection.h"

const std::chrono::milliseconds AudioCapture::startAnswerTime =
    PulseAudioConnection::answerTimeout * 2 + MediaDeviceList::answerTimeout + threadSlack;
const std::chrono::milliseconds AudioCapture::stopAnswerTime = PulseAudioConnection::answerTimeout + threadSlack;

AudioCapture::AudioCapture()
    : m_thread(std::make_unique<AudioCaptureThread>())
{
}

AudioCapture::~AudioCapture()
{
    cancel();
}

QFuture<void> AudioCapture::start(ChunkHandler handler, EndHandler ended)
{
    cancel();
    if (m_thread->isLetGo())
        m_thread = std::make_unique<AudioCaptureThread>();
    m_receiver = std::make_shared<AudioCaptureReceiver>(std::move(handler), std::move(ended));
    return m_thread->ask(startAnswerTime,
                         [receiver = m_receiver](AudioCaptureWorker &worker, const std::shared_ptr<OncePromise<void>> &started) {
                             worker.start(receiver, started);
                         });
}

QFuture<std::optional<QString>> AudioCapture::stop()
{
    if (m_receiver)
        m_receiver->askToStop();
    return m_thread
        ->ask(stopAnswerTime,
              [](AudioCaptureWorker &worker, const std::shared_ptr<OncePromise<void>> &stopped) {
                  try {
                      worker.stop(true);
                      stopped->succeed();
                  } catch (...) {
                      stopped->fail(std::current_exception());
                  }
              })
        .then(QtFuture::Launch::Sync, [] { return std::optional<QString>(); })
        .onFailed([](const AudioCaptureError &gaveUp) { return std::optional(gaveUp.errorDescription()); });
}

void AudioCapture::cancel()
{
    if (!m_receiver)
        return;
    m_receiver->close();
    m_receiver.reset();
    m_thread->post([](AudioCaptureWorker &worker) { worker.stop(false); });
}
