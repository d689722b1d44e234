/*
 * Owns a QThread and its worker, and sends calls to the worker through the thread's event queue.
 * Each asked call is timed on the caller's thread. Calls, which the timers share, tracks the
 * promises still waiting. When one times out, letGoOf marks the thread as let go and fails the
 * rest with serverSilent. The destructor then leaves that thread to end and delete itself.
 */
#include "platform/AudioCaptureThread.h"

#include "platform/AudioCaptureError.h"
#include "platform/AudioCaptureWorker.h"

#include <QDeadlineTimer>
#include <QThread>

#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

struct AudioCaptureThread::Calls
{
    std::mutex mutex;
    bool letGo = false;
    std::vector<std::weak_ptr<OncePromise<void>>> waiting;

    void add(const std::shared_ptr<OncePromise<void>> &answer)
    {
        const std::lock_guard lock(mutex);
        // Expired entries belong to answers already given and dropped; pruning them on each add
        // keeps the list from growing with every call.
        std::erase_if(waiting, [](const std::weak_ptr<OncePromise<void>> &call) { return call.expired(); });
        waiting.push_back(answer);
    }

    void letGoOf()
    {
        std::vector<std::weak_ptr<OncePromise<void>>> left;
        {
            const std::lock_guard lock(mutex);
            letGo = true;
            // The list is swapped out under the lock and failed outside it, so no promise is
            // failed while the mutex is held.
            left.swap(waiting);
        }
        for (const std::weak_ptr<OncePromise<void>> &call : left) {
            if (const std::shared_ptr<OncePromise<void>> answer = call.lock())
                answer->fail(std::make_exception_ptr(AudioCaptureError::serverSilent()));
        }
    }
};

AudioCaptureThread::AudioCaptureThread()
    : m_thread(new QThread)
    , m_worker(new AudioCaptureWorker)
    , m_calls(std::make_shared<Calls>())
{
    m_thread->setObjectName(u"Ottavel audio"_s);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Only a thread let go is still there when it finishes.
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

AudioCaptureThread::~AudioCaptureThread()
{
    m_thread->quit();
    // A thread that ends within endingTime is deleted here. One that was let go, or is still
    // running after that time, is let go instead, and its finished signal later deletes it and the
    // worker.
    if (!isLetGo() && m_thread->wait(QDeadlineTimer(endingTime)))
        delete m_thread;
    else
        m_calls->letGoOf();
}

bool AudioCaptureThread::isLetGo() const
{
    const std::lock_guard lock(m_calls->mutex);
    return m_calls->letGo;
}

QFuture<void> AudioCaptureThread::ask(std::chrono::milliseconds answerTime, Call call)
{
    auto answer = std::make_shared<OncePromise<void>>();
    if (isLetGo()) {
        answer->fail(std::make_exception_ptr(AudioCaptureError::serverSilent()));
        return answer->future();
    }
    m_calls->add(answer);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, answer, call = std::move(call)] { call(*worker, answer); });
    // If no answer comes within answerTime, the call fails with serverSilent and the thread is let
    // go. The weak pointer makes a late timer do nothing once the Calls are gone.
    OncePromise<void>::failAfter(answer, answerTime, std::make_exception_ptr(AudioCaptureError::serverSilent()),
                                 [calls = std::weak_ptr(m_calls)] {
                                     if (const std::shared_ptr<Calls> held = calls.lock())
                                         held->letGoOf();
                                 });
    return answer->future();
}

void AudioCaptureThread::post(std::function<void(AudioCaptureWorker &worker)> call)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, call = std::move(call)] { call(*worker); });
}
