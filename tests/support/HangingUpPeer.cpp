#include "support/HangingUpPeer.h"

#include <unistd.h>

HangingUpPeer::HangingUpPeer(Script script)
    : m_script(std::move(script))
    , m_bind(ssh_bind_new())
{
    ssh_key hostKey = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &hostKey) != SSH_OK)
        return;
    // The bind takes the key.
    if (ssh_bind_options_set(m_bind, SSH_BIND_OPTIONS_IMPORT_KEY, hostKey) != SSH_OK) {
        ssh_key_free(hostKey);
        return;
    }
    m_server = std::make_unique<LoopbackTcpServer>([this](int socket) { serve(socket); });
}

HangingUpPeer::~HangingUpPeer()
{
    m_server.reset();
    ssh_bind_free(m_bind);
}

void HangingUpPeer::serve(int socket)
{
    ssh_session session = ssh_new();
    // The session closes its descriptor; the server closes its own when this
    // returns, which is what ends a connection closed without a word.
    const int descriptor = ::dup(socket);
    bool accepted = false;
    {
        std::lock_guard lock(m_mutex);
        accepted = descriptor >= 0 && ssh_bind_accept_fd(m_bind, session, descriptor) == SSH_OK;
    }
    if (accepted && ssh_handle_key_exchange(session) == SSH_OK) {
        ssh_channel channel = nullptr;
        bool open = true;
        while (open) {
            ssh_message message = ssh_message_get(session);
            if (!message)
                break;
            open = answer(session, message, channel);
            ssh_message_free(message);
        }
        if (open)
            ssh_disconnect(session);
    } else if (!accepted && descriptor >= 0) {
        ::close(descriptor);
    }
    ssh_free(session);
}

bool HangingUpPeer::answer(ssh_session session, ssh_message message, ssh_channel &channel)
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
        ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_PASSWORD);
        ssh_message_reply_default(message);
    } else if (type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION && !channel) {
        channel = ssh_message_channel_request_open_reply_accept(message);
    } else if (type == SSH_REQUEST_CHANNEL && subtype == SSH_CHANNEL_REQUEST_SHELL) {
        ssh_message_channel_request_reply_success(message);
        ssh_channel_write(channel, m_script.shellOutput.constData(), uint32_t(m_script.shellOutput.size()));
        // Until the client has gone quiet: a connection closed with unread
        // bytes is reset, which would drop the goodbye, and libssh's server
        // drops a DISCONNECT written before it has seen the socket writable
        // again since its last write, which a wait without traffic ensures.
        char sink[256];
        for (int quietReads = 0; quietReads < 2;)
            quietReads = ssh_channel_read_timeout(channel, sink, sizeof sink, 0, 200) > 0 ? 0 : quietReads + 1;
        hangUp(session);
        return false;
    } else if (type == SSH_REQUEST_CHANNEL) {
        ssh_message_channel_request_reply_success(message);
    } else {
        ssh_message_reply_default(message);
    }
    return true;
}

void HangingUpPeer::hangUp(ssh_session session)
{
    if (!m_script.reason) {
        ssh_silent_disconnect(session);
        return;
    }
    ssh_session_set_disconnect_message(session, m_script.reason->constData());
    ssh_disconnect(session);
}
