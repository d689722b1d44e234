#include "platform/AudioCapture.h"

#include "platform/AudioCaptureError.h"
#include "platform/AudioCaptureWorker.h"

#include <QPromise>

using namespace Qt::StringLiterals;

AudioCapture::AudioCapture()
    : m_worker(new AudioCaptureWorker)
{
    m_thread.setObjectName(u"Ottavel audio"_s);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

AudioCapture::~AudioCapture()
{
    cancel();
    m_thread.quit();
    m_thread.wait();
}

QFuture<void> AudioCapture::start(ChunkHandler handler, EndHandler ended)
{
    cancel();
    m_live = std::make_shared<std::atomic<bool>>(true);
    auto started = std::make_shared<QPromise<void>>();
    QFuture<void> future = started->future();
    started->start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, handler = std::move(handler), ended = std::move(ended),
                                         live = m_live, started] { worker->start({handler, ended, live}, started); });
    return future;
}

QFuture<void> AudioCapture::stop()
{
    auto stopped = std::make_shared<QPromise<void>>();
    QFuture<void> future = stopped->future();
    stopped->start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, stopped] {
        worker->stop(true);
        stopped->finish();
    });
    return future;
}

void AudioCapture::cancel()
{
    if (!m_live)
        return;
    m_live->store(false);
    m_live.reset();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->stop(false); });
}
