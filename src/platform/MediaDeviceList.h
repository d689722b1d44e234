#pragma once

#include <QAudioDevice>
#include <QCameraDevice>
#include <QFuture>
#include <QList>

#include <chrono>

// Qt Multimedia's lists of audio inputs and cameras, asked on a thread of
// their own that lives as long as the process.
//
// Qt sets its device registry up once for the process, on the first thread
// that asks it anything (a QMediaDevices made, a list read), and holds a
// lock meanwhile: on PulseAudio it waits there for the sound server, which
// for a server that accepts and never answers is libpulse's own time-out of
// half a minute. Every later question takes the same lock, and the
// registry's connection to the server stays with that thread, which also
// connects again from there after the server went away. So the app asks Qt
// for devices nowhere else and makes no QMediaDevices: each question is put
// to the registry's thread, and its future holds the answer, or fails with
// AudioCaptureError::serverSilent() once its answer time (by default
// answerTimeout) has passed.
//
// Call from a thread that runs an event loop (the main thread, an actor's
// thread): the time-out is a timer of the calling thread. An answer ends
// the future on the registry's thread: go on from it with
// continueInContext, never with QFuture::then(context, ...).
namespace MediaDeviceList {

inline constexpr std::chrono::seconds answerTimeout{5};

QFuture<QList<QAudioDevice>> audioInputs(std::chrono::milliseconds answerTime = answerTimeout);
// The system's default camera first.
QFuture<QList<QCameraDevice>> videoInputs();

} // namespace MediaDeviceList
