#include "platform/MediaDeviceList.h"

#include "platform/AudioCaptureError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// At the app's end the thread is given this long to finish; one still held
// by the sound server is left to the end of the process.
constexpr std::chrono::seconds endingTime{1};

QThread *registryThread = nullptr;

void endRegistryThread()
{
    registryThread->quit();
    registryThread->wait(QDeadlineTimer(endingTime));
}

// An object of the registry's thread, which runs the questions put to it.
QObject *registryContext()
{
    static QObject *const context = [] {
        registryThread = new QThread;
        registryThread->setObjectName(u"Ottavel media devices"_s);
        auto *object = new QObject;
        object->moveToThread(registryThread);
        QObject::connect(registryThread, &QThread::finished, object, &QObject::deleteLater);
        registryThread->start();
        qAddPostRoutine(endRegistryThread);
        return object;
    }();
    return context;
}

// Puts the question to the registry's thread; the first of its answer and
// the time-out settles the future.
template <typename T>
QFuture<T> ask(std::function<T()> question)
{
    auto promise = std::make_shared<QPromise<T>>();
    auto settled = std::make_shared<std::atomic<bool>>(false);
    promise->start();
    QMetaObject::invokeMethod(registryContext(), [promise, settled, question = std::move(question)] {
        T answer = question();
        if (settled->exchange(true))
            return;
        promise->addResult(std::move(answer));
        promise->finish();
    });
    QTimer::singleShot(MediaDeviceList::answerTimeout, [promise, settled] {
        if (settled->exchange(true))
            return;
        promise->setException(std::make_exception_ptr(AudioCaptureError::serverSilent()));
        promise->finish();
    });
    return promise->future();
}

} // namespace

namespace MediaDeviceList {

QFuture<QList<QAudioDevice>> audioInputs()
{
    return ask<QList<QAudioDevice>>([] { return QMediaDevices::audioInputs(); });
}

QFuture<QList<QCameraDevice>> videoInputs()
{
    return ask<QList<QCameraDevice>>([] {
        QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
        std::stable_partition(cameras.begin(), cameras.end(), [](const QCameraDevice &camera) { return camera.isDefault(); });
        return cameras;
    });
}

} // namespace MediaDeviceList
