#include "support/HangingUpPeer.h"

#include <utility>

#include <sys/socket.h>

namespace {

// Waits on the session's socket until something comes or `timeoutMs` has
// passed, taking in what came.
void pollSession(ssh_session session, int timeoutMs)
{
    ssh_event event = ssh_event_new();
    ssh_event_add_session(event, session);
    ssh_event_dopoll(event, timeoutMs);
    ssh_event_remove_session(event, session);
    ssh_event_free(event);
}

} // namespace

HangingUpPeer::HangingUpPeer(Script script)
    : m_script(std::move(script))
    , m_server([this](ssh_session session) { serve(session); })
{
}

void HangingUpPeer::serve(ssh_session session)
{
    ssh_channel channel = nullptr;
    bool noticeSent = false;
    for (bool open = true; open;) {
        ssh_message message = ssh_message_get(session);
        if (!message)
            return;
        open = answer(session, message, channel, noticeSent);
        ssh_message_free(message);
    }
}

bool HangingUpPeer::answer(ssh_session session, ssh_message message, ssh_channel &channel, bool &noticeSent)
{
    const int type = ssh_message_type(message);
    const int subtype = ssh_message_subtype(message);
    if (type == SSH_REQUEST_SERVICE) {
        if (m_script.moment == Moment::SignInService) {
            hangUp(session);
            return false;
        }
        ssh_message_service_reply_success(message);
    } else if (type == SSH_REQUEST_AUTH && subtype == SSH_AUTH_METHOD_PASSWORD) {
        if (m_script.moment == Moment::Password) {
            hangUp(session);
            return false;
        }
        ssh_message_auth_reply_success(message, 0);
    } else if (type == SSH_REQUEST_AUTH) {
        if (m_script.notice && !std::exchange(noticeSent, true))
            sendBanner(session, *m_script.notice);
        ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_PASSWORD);
        ssh_message_reply_default(message);
    } else if (type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION && !channel) {
        channel = ssh_message_channel_request_open_reply_accept(message);
    } else if (type == SSH_REQUEST_CHANNEL && subtype == SSH_CHANNEL_REQUEST_SHELL) {
        ssh_message_channel_request_reply_success(message);
        runShell(session, channel);
        hangUp(session);
        return false;
    } else if (type == SSH_REQUEST_CHANNEL) {
        ssh_message_channel_request_reply_success(message);
    } else {
        ssh_message_reply_default(message);
    }
    return true;
}

void HangingUpPeer::runShell(ssh_session session, ssh_channel channel)
{
    ssh_channel_write(channel, m_script.shellOutput.constData(), uint32_t(m_script.shellOutput.size()));
    if (m_script.unaskedChannelOpens > 0)
        openUnaskedChannels(session, channel);
    char sink[256];
    if (m_script.moment == Moment::LineTyped) {
        QByteArray typed;
        while (!typed.contains('\r')) {
            const int count = ssh_channel_read_timeout(channel, sink, sizeof sink, 0, 10000);
            if (count <= 0)
                return;
            typed.append(sink, count);
        }
    }
    // What the client still sends is read first: a connection closed
    // with unread bytes is reset, which would drop the goodbye.
    while (ssh_channel_read_timeout(channel, sink, sizeof sink, 0, 200) > 0) {
    }
    if (m_script.closesChannelFirst) {
        ssh_channel_close(channel);
        // The close goes out on its own, ahead of the goodbye, which waits
        // unless the client answers the close first.
        ssh_blocking_flush(session, 1000);
        pollSession(session, int(m_script.closesChannelFirst->count()));
    }
}

void HangingUpPeer::openUnaskedChannels(ssh_session session, ssh_channel shell)
{
    const long answerSeconds = 2;
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &answerSeconds);
    int refused = 0;
    QByteArray tally;
    for (int opened = 0; opened < m_script.unaskedChannelOpens && tally.isEmpty(); ++opened) {
        ssh_channel channel = ssh_channel_new(session);
        const int result = ssh_channel_open_reverse_forward(channel, "127.0.0.1", 8080, "127.0.0.1", 40000);
        if (result == SSH_ERROR && ssh_is_connected(session))
            ++refused;
        else
            tally = result == SSH_OK ? "opened\r\n" : "unanswered\r\n";
        ssh_channel_free(channel);
    }
    if (tally.isEmpty())
        tally = "refused " + QByteArray::number(refused) + " of " + QByteArray::number(m_script.unaskedChannelOpens)
            + "\r\n";
    ssh_channel_write(shell, tally.constData(), uint32_t(tally.size()));
}

void HangingUpPeer::sendBanner(ssh_session session, const QByteArray &text)
{
    ssh_string banner = ssh_string_from_char(text.constData());
    ssh_send_issue_banner(session, banner);
    ssh_string_free(banner);
}

void HangingUpPeer::hangUp(ssh_session session)
{
    if (m_script.banner)
        sendBanner(session, *m_script.banner);
    // libssh's server writes at once only when it has seen the socket
    // writable since its last write, and closes the socket before a
    // packet that it held back has gone: one wait on the socket first.
    pollSession(session, 100);
    if (!m_script.reason) {
        ssh_blocking_flush(session, 1000);
        if (m_script.resets) {
            // Closed with a zero linger, the socket sends a reset.
            const linger abort{1, 0};
            ::setsockopt(ssh_get_fd(session), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        ssh_silent_disconnect(session);
        return;
    }
    ssh_session_set_disconnect_message(session, m_script.reason->constData());
    ssh_disconnect(session);
}
