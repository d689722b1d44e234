/*
 * Asks the sound server questions over a connection of its own. Each question starts a libpulse
 * introspection operation whose callback fills an Asked record. ask() runs the loop until that
 * operation ends, against the one deadline that every question of the query shares.
 */
#include "platform/PulseAudioServerQuery.h"

#include "platform/AudioCaptureError.h"

#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <QCoreApplication>

namespace {

// Filled by the operation's callback on this thread; `answered` stays false when the operation
// ended without calling back.
template <typename Answer>
struct Asked
{
    Answer answer{};
    bool answered = false;
};

void takeServerInfo(pa_context *, const pa_server_info *info, void *asked)
{
    auto *query = static_cast<Asked<QByteArray> *>(asked);
    // A missing info or a missing default source both give an empty name.
    query->answer = QByteArray(info && info->default_source_name ? info->default_source_name : "");
    query->answered = true;
}

void countOwnRecording(pa_context *, const pa_source_output_info *info, int last, void *asked)
{
    auto *query = static_cast<Asked<int> *>(asked);
    // The list callback runs once per stream, then once more with `last` nonzero; only that last
    // call marks the count answered.
    if (last) {
        query->answered = true;
        return;
    }
    const char *process = info ? pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    // Streams are matched by the process ID property their client set; a stream without one is not
    // counted.
    if (process && QByteArray(process) == QByteArray::number(QCoreApplication::applicationPid()))
        ++query->answer;
}

} // namespace

PulseAudioServerQuery::PulseAudioServerQuery(const std::atomic<bool> *wanted, QDeadlineTimer deadline)
    : m_deadline(deadline)
    , m_connection(wanted)
{
}

bool PulseAudioServerQuery::connect()
{
    return m_connection.connect(m_deadline);
}

template <typename Answer, typename Start>
std::optional<Answer> PulseAudioServerQuery::ask(Start start)
{
    Asked<Answer> query;
    const bool answered = m_connection.complete(start(&query), m_deadline);
    // A missed answer on a lost connection throws; otherwise it returns nothing.
    if (!answered && m_connection.isLost())
        throw AudioCaptureError::serverGone();
    return answered && query.answered ? std::optional(query.answer) : std::nullopt;
}

std::optional<QByteArray> PulseAudioServerQuery::defaultSourceName()
{
    return ask<QByteArray>([&](Asked<QByteArray> *query) {
        return pa_context_get_server_info(m_connection.context(), &takeServerInfo, query);
    });
}

std::optional<int> PulseAudioServerQuery::ownRecordingCount()
{
    return ask<int>([&](Asked<int> *query) {
        return pa_context_get_source_output_info_list(m_connection.context(), &countOwnRecording, query);
    });
}
