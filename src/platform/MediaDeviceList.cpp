#include "platform/MediaDeviceList.h"

#include "platform/AudioCaptureError.h"
#include "platform/OncePromise.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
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
// the time-out ends the future.
template <typename T>
QFuture<T> ask(std::function<T()> question, std::chrono::milliseconds answerTime = MediaDeviceList::answerTimeout)
{
    auto promise = std::make_shared<OncePromise<T>>();
    QMetaObject::invokeMethod(registryContext(), [promise, question = std::move(question)] { promise->succeed(question()); });
    OncePromise<T>::failAfter(promise, answerTime, std::make_exception_ptr(AudioCaptureError::serverSilent()));
    return promise->future();
}

} // namespace

namespace MediaDeviceList {

QFuture<QList<QAudioDevice>> audioInputs(std::chrono::milliseconds answerTime)
{
    return ask<QList<QAudioDevice>>([] { return QMediaDevices::audioInputs(); }, answerTime);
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
