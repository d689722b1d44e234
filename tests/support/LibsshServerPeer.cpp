/*
 * Turns each socket that a LoopbackTcpServer accepts into a libssh server session. The constructor
 * loads a new Ed25519 host key into m_bind, and serve accepts on that bind, runs the key exchange
 * and calls the handler.
 */
#include "support/LibsshServerPeer.h"

#include <unistd.h>

LibsshServerPeer::LibsshServerPeer(Handler handler)
    : m_handler(std::move(handler))
    , m_bind(ssh_bind_new())
{
    // On either failure m_server stays null, so port() reports 0.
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

LibsshServerPeer::~LibsshServerPeer()
{
    // Reset before the bind is freed, so no serving thread is still using it.
    m_server.reset();
    ssh_bind_free(m_bind);
}

void LibsshServerPeer::serve(int socket)
{
    ssh_session session = ssh_new();
    // The session closes its descriptor; the server closes its own when this
    // returns.
    const int descriptor = ::dup(socket);
    bool accepted = false;
    {
        // Accepts on the one shared bind are serialised across the connection threads.
        std::lock_guard lock(m_mutex);
        accepted = descriptor >= 0 && ssh_bind_accept_fd(m_bind, session, descriptor) == SSH_OK;
    }
    if (accepted && ssh_handle_key_exchange(session) == SSH_OK)
        m_handler(session);
    else if (!accepted && descriptor >= 0)
        ::close(descriptor);
    ssh_disconnect(session);
    ssh_free(session);
}
