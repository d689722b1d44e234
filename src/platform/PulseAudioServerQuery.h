#pragma once

#include "platform/PulseAudioConnection.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <atomic>
#include <optional>

// A short conversation with the sound server on the calling thread, over a
// connection of its own, within one deadline for all of it (by default the
// server's answer time, PulseAudioConnection's): a server that takes the
// connection and never answers is given up on then. It also ends early once
// `wanted` turns false.
class PulseAudioServerQuery
{
public:
    explicit PulseAudioServerQuery(const std::atomic<bool> *wanted = nullptr,
                                   QDeadlineTimer deadline = QDeadlineTimer(PulseAudioConnection::answerTimeout));

    // Connects; false when there is no server to connect to (or the
    // conversation is no longer wanted). Throws AudioCaptureError:
    // serverRefused with the server's reason, serverSilent on the deadline.
    bool connect();

    // After connect(), nothing when the server did not answer in time;
    // throws AudioCaptureError::serverGone when the connection broke.
    // The name of the default source; empty when the server has none.
    std::optional<QByteArray> defaultSourceName();
    // How many recording streams this process has open on the server.
    std::optional<int> ownRecordingCount();

private:
    // Starts an operation with `start` and runs the loop until it answered.
    template <typename Answer, typename Start>
    std::optional<Answer> ask(Start start);

    QDeadlineTimer m_deadline;
    PulseAudioConnection m_connection;
};
