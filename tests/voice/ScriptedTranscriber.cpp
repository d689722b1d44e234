/*
 * Every engine call first appends its name to calls, then goes through pass(). pass() suspends
 * only when the test has set held to that call's step, and release() finishes the pending promise
 * so the suspended call resumes. After resuming, each call checks a QPointer to itself before it
 * reads any scripted field, because the test may destroy the engine while the call waits.
 */
#include "voice/ScriptedTranscriber.h"

#include <QCoroFuture>
#include <QPointer>

using namespace Qt::StringLiterals;

void ScriptedTranscriber::release()
{
    if (!m_gate)
        return;
    // Moving the promise out empties m_gate before the promise is finished, so a second release()
    // returns at the check above.
    const std::shared_ptr<QPromise<void>> gate = std::move(m_gate);
    gate->finish();
}

void ScriptedTranscriber::setOnModelLoadStateChange(ModelLoadStateHandler handler)
{
    onModelLoadStateChange = std::move(handler);
}

QCoro::Task<> ScriptedTranscriber::pass(Step step)
{
    // Any step other than the held one passes through at once, without a promise.
    if (held != step)
        co_return;
    m_gate = std::make_shared<QPromise<void>>();
    m_gate->start();
    QFuture<void> opened = m_gate->future();
    co_await opened;
}

QCoro::Task<bool> ScriptedTranscriber::requestPermission()
{
    calls.append(u"permission"_s);
    const QPointer self(this);
    QCoro::Task<> waiting = pass(Step::Permission);
    co_await std::move(waiting);
    // A destroyed engine answers false, as if permission had been refused.
    co_return self && permissionGranted;
}

QCoro::Task<> ScriptedTranscriber::prepare()
{
    calls.append(u"prepare"_s);
    const QPointer self(this);
    QCoro::Task<> waiting = pass(Step::Prepare);
    co_await std::move(waiting);
    if (!self)
        co_return;
    for (const ModelLoadState &state : {ModelLoadState::downloading(), ModelLoadState::downloading(0.5),
                                        ModelLoadState::preparing(), ModelLoadState::ready()})
        onModelLoadStateChange(state);
    co_return;
}

QCoro::Task<> ScriptedTranscriber::start(PartialHandler handler)
{
    calls.append(u"start"_s);
    partialHandler = std::move(handler);
    const QPointer self(this);
    QCoro::Task<> waiting = pass(Step::Start);
    co_await std::move(waiting);
    if (self && startFailure)
        throw *startFailure;
}

QCoro::Task<QString> ScriptedTranscriber::stop()
{
    calls.append(u"stop"_s);
    const QPointer self(this);
    QCoro::Task<> waiting = pass(Step::Stop);
    co_await std::move(waiting);
    co_return self ? finalText : QString();
}

void ScriptedTranscriber::cancel()
{
    calls.append(u"cancel"_s);
}
