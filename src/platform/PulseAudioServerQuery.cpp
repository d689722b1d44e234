#include "platform/PulseAudioServerQuery.h"

#include "platform/AudioCaptureError.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>

#include <QCoreApplication>

namespace {

constexpr int pollMicroseconds = 100000;

// Where no server listens: the app goes on without one.
bool meansNoServer(int error)
{
    return error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER || error == PA_ERR_NOENTITY;
}

template <typename Answer>
struct Asked
{
    Answer answer{};
    bool answered = false;
};

void takeServerInfo(pa_context *, const pa_server_info *info, void *asked)
{
    auto *query = static_cast<Asked<QByteArray> *>(asked);
    query->answer = QByteArray(info && info->default_source_name ? info->default_source_name : "");
    query->answered = true;
}

void countOwnRecording(pa_context *, const pa_source_output_info *info, int last, void *asked)
{
    auto *query = static_cast<Asked<int> *>(asked);
    if (last) {
        query->answered = true;
        return;
    }
    const char *process = info ? pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    if (process && QByteArray(process) == QByteArray::number(QCoreApplication::applicationPid()))
        ++query->answer;
}

} // namespace

PulseAudioServerQuery::PulseAudioServerQuery(const std::atomic<bool> *wanted)
    : m_deadline(answerTimeout)
    , m_wanted(wanted)
    , m_loop(pa_mainloop_new())
{
    if (m_loop)
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Ottavel");
}

PulseAudioServerQuery::~PulseAudioServerQuery()
{
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_mainloop_free(m_loop);
}

template <typename Done>
bool PulseAudioServerQuery::runUntil(Done done)
{
    while (!done()) {
        if (m_deadline.hasExpired() || (m_wanted && !m_wanted->load()) || pa_mainloop_prepare(m_loop, pollMicroseconds) < 0
            || pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
            return false;
    }
    return true;
}

bool PulseAudioServerQuery::connect()
{
    if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    const auto settled = [&] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    if (!runUntil(settled)) {
        if (m_deadline.hasExpired())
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
    throw AudioCaptureError::serverRefused(QString::fromUtf8(pa_strerror(error)));
}

template <typename Answer, typename Start>
std::optional<Answer> PulseAudioServerQuery::ask(Start start)
{
    Asked<Answer> query;
    if (pa_operation *asking = start(&query)) {
        runUntil([&] { return query.answered; });
        pa_operation_unref(asking);
    }
    return query.answered ? std::optional(query.answer) : std::nullopt;
}

std::optional<QByteArray> PulseAudioServerQuery::defaultSourceName()
{
    return ask<QByteArray>([&](Asked<QByteArray> *query) {
        return pa_context_get_server_info(m_context, &takeServerInfo, query);
    });
}

std::optional<int> PulseAudioServerQuery::ownRecordingCount()
{
    return ask<int>([&](Asked<int> *query) {
        return pa_context_get_source_output_info_list(m_context, &countOwnRecording, query);
    });
}
