#pragma once

#include "voice/ModelLoadState.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

// A speech engine as the voice controller drives it. Every call is made on
// the main thread, and every callback is invoked there; an engine whose own
// work runs on other threads hops back before it touches its state.
//
// One recording at a time: start begins capturing the microphone, stop ends
// it and gives the final text of this recording, cancel abandons it at once.
// A capture that ends on its own (the microphone went away) is reported by
// captureEnded; the recording then waits for stop, which gives the text of
// what was heard until then. A stop that could not take the end of the
// capture says so by stopCutShort. Nothing of a recording (text or audio)
// is logged or written to disk.
// The controller may destroy an engine while one of its calls still awaits
// (a reload); that call then ends quietly without touching the engine.
class SpeechTranscriber : public QObject
{
    Q_OBJECT

public:
    using PartialHandler = std::function<void(const QString &text)>;
    using ModelLoadStateHandler = std::function<void(const ModelLoadState &state)>;

    using QObject::QObject;

    // The engine's name for messages.
    virtual QString displayName() const = 0;
    // Whether the engine can be used now; asked before every start and prepare.
    virtual bool isAvailable() const = 0;
    // Engines that load a model report every change of its state here.
    virtual void setOnModelLoadStateChange(ModelLoadStateHandler handler) = 0;

    // True only when every permission the engine needs is granted.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Gets the engine ready ahead of recording; failures go to the model-load
    // state, never to the caller.
    virtual QCoro::Task<> prepare() = 0;
    // Begins capturing and recognising; interim text, where the engine has
    // any, goes to partialHandler. Throws SpeechError or the capture's own
    // error when capture or recognition cannot begin.
    virtual QCoro::Task<> start(PartialHandler partialHandler) = 0;
    // Ends the capture and gives the final text ("" when there is none).
    // Never throws.
    virtual QCoro::Task<QString> stop() = 0;
    // Abandons the current capture at once; no callback comes for it.
    virtual void cancel() = 0;

Q_SIGNALS:
    // The current recording's capture ended on its own, with the capture's
    // description of why; once per recording, never after stop or cancel.
    void captureEnded(const QString &description);
    // The current recording's stop gave up on the end of its capture (the
    // sound server did not answer in time), with the capture's description
    // of why; sent before that stop returns, whose text is what was heard
    // until then.
    void stopCutShort(const QString &description);
};
