/*
 * Wraps one libpulse main loop and context that a single thread drives by hand. connect() starts
 * the context and waits for it to settle, and complete() waits for one operation to end. Both rest
 * on runUntil(), which turns the loop in short polls so that the deadline and `wanted` are checked
 * between turns.
 */
#include "platform/PulseAudioConnection.h"

#include "platform/AudioCaptureError.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

namespace {

// Timeout given to pa_mainloop_prepare, so each poll waits at most 100 ms and the checks in
// runUntil come round again even when the server sends nothing.
constexpr int pollMicroseconds = 100000;

// Where no server listens: the app goes on without one.
bool meansNoServer(int error)
{
    // These codes mean nothing accepted the connection, so connect() returns false instead of
    // throwing.
    return error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER || error == PA_ERR_NOENTITY;
}

} // namespace

PulseAudioConnection::PulseAudioConnection(const std::atomic<bool> *wanted)
    : m_wanted(wanted)
    , m_loop(pa_mainloop_new())
{
    // Without a loop m_context stays null, so connect() returns false and isLost() answers false.
    if (m_loop)
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Ottavel");
}

PulseAudioConnection::~PulseAudioConnection()
{
    // Neither waits on the server: the socket is closed.
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_mainloop_free(m_loop);
}

bool PulseAudioConnection::runUntil(const std::function<bool()> &done, QDeadlineTimer deadline)
{
    while (!done()) {
        // The deadline and `wanted` are checked before each turn, so neither lets another poll
        // start. A failure in any of the three loop steps ends the wait with false.
        if (deadline.hasExpired() || !isWanted() || pa_mainloop_prepare(m_loop, pollMicroseconds) < 0
            || pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
            return false;
    }
    return true;
}

bool PulseAudioConnection::isLost() const
{
    // With no context nothing was connected, which is not counted as lost.
    return m_context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
}

bool PulseAudioConnection::complete(pa_operation *operation, QDeadlineTimer deadline)
{
    if (!operation)
        return false;
    // Only DONE counts as success; a CANCELLED operation also ends the wait but yields false.
    const bool done = runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                               deadline)
                      && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    // Cancelling keeps libpulse from calling the operation's callback later, after the caller's
    // data may be gone.
    if (!done)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

bool PulseAudioConnection::connect(QDeadlineTimer deadline)
{
    // NOAUTOSPAWN: no server is started for the app when none runs.
    if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    const auto settled = [this] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    // A wait cut short by the deadline means a server that took the connection but never answered.
    // A failed loop, or a connection no longer wanted, returns false without an error.
    if (!runUntil(settled, deadline)) {
        if (deadline.hasExpired())
            throw AudioCaptureError::serverSilent();
        return false;
    }
    if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    const int error = pa_context_errno(m_context);
    if (meansNoServer(error))
        return false;
    if (error == PA_ERR_TIMEOUT)
        throw AudioCaptureError::serverSilent();
    // The server went away while the app was let in (it was killed, or
    // ended): no refusal of the server's.
    if (error == PA_ERR_CONNECTIONTERMINATED)
        throw AudioCaptureError::serverGone();
    throw AudioCaptureError::serverRefused(QString::fromUtf8(pa_strerror(error)));
}
