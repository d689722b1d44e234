/*
 * Drives recordings from the main thread. Each start cancels the one before, makes a fresh
 * receiver for its handlers, and asks the audio thread to open the stream. A stop tells the
 * receiver to stop listening, then has the worker hand on its tail. A cancel closes the receiver
 * first, so no handler runs afterwards, and then posts a stop without waiting. A thread let go
 * after a call timed out is replaced on the next start.
 */
#include "platform/AudioCapture.h"

#include "platform/AudioCaptureError.h"
#include "platform/AudioCaptureReceiver.h"
#include "platform/AudioCaptureThread.h"
#include "platform/AudioCaptureWorker.h"
#include "platform/PulseAudioConnection.h"

// Each answer time is the server's own answer time plus threadSlack, two seconds more than the
// worker itself waits on the server.
const std::chrono::milliseconds AudioCapture::startAnswerTime = PulseAudioConnection::answerTimeout + threadSlack;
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
    // Every call to a thread that was let go fails at once, so the next recording gets a fresh
    // thread.
    if (m_thread->isLetGo())
        m_thread = std::make_unique<AudioCaptureThread>();
    m_receiver = std::make_shared<AudioCaptureReceiver>(std::move(handler), std::move(ended));
    // Counted from here, not from when the audio thread gets to it: an
    // audio thread that Qt still holds (closing the stream before, with the
    // server gone) makes the start wait no longer than its answer time.
    const QDeadlineTimer deadline(PulseAudioConnection::answerTimeout);
    return m_thread->ask(startAnswerTime,
                         [receiver = m_receiver, deadline](AudioCaptureWorker &worker,
                                                           const std::shared_ptr<OncePromise<void>> &started) {
                             worker.start(receiver, started, deadline);
                         });
}

QFuture<std::optional<QString>> AudioCapture::stop()
{
    if (m_receiver)
        m_receiver->askToStop();
    // An AudioCaptureError, whether the worker's or the thread's timeout, becomes its description;
    // a stop that succeeds gives an empty optional.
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
    // Closing first makes close() wait for any handler call under way; the audio thread may still
    // hold the receiver.
    m_receiver->close();
    m_receiver.reset();
    // stop(false) drops the stream without handing on its tail.
    m_thread->post([](AudioCaptureWorker &worker) { worker.stop(false); });
}
