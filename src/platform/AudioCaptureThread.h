#pragma once

#include "platform/OncePromise.h"

#include <QFuture>

#include <chrono>
#include <functional>
#include <memory>

class AudioCaptureWorker;
class QThread;

// The audio thread of an AudioCapture, with its worker. Each call is put to
// the worker with an answer time, which the worker's own waits on the sound
// server keep; one that Qt's PulseAudio backend holds instead (it waits on
// the server without a deadline, to open a stream) runs past it. Such a
// call fails with AudioCaptureError::serverSilent() once its time is up, and
// the thread is let go: every call still waiting on it fails so too, and the
// thread ends on its own once the server lets it go (or with the process),
// deleting itself then. The capture makes a new one for its next recording.
//
// Made, asked and destroyed on one thread, which runs an event loop (the
// answer times are its timers).
class AudioCaptureThread
{
public:
    // At its end, the thread is given this long to end before it is let go.
    static constexpr std::chrono::seconds endingTime{1};

    using Call = std::function<void(AudioCaptureWorker &worker, const std::shared_ptr<OncePromise<void>> &answer)>;

    AudioCaptureThread();
    ~AudioCaptureThread();
    AudioCaptureThread(const AudioCaptureThread &) = delete;
    AudioCaptureThread &operator=(const AudioCaptureThread &) = delete;

    // Whether a call ran out its time.
    bool isLetGo() const;

    // Runs `call` on the worker, which ends `answer` with its outcome. Fails
    // at once on a thread let go.
    QFuture<void> ask(std::chrono::milliseconds answerTime, Call call);
    // Runs `call` on the worker, answering nothing.
    void post(std::function<void(AudioCaptureWorker &worker)> call);

private:
    struct Calls;

    QThread *m_thread;
    AudioCaptureWorker *m_worker;
    // Shared with the timers of the calls under way.
    std::shared_ptr<Calls> m_calls;
};
