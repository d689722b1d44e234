#include "keys/PrivateKeySignatureCheck.h"

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

namespace {

// Both ends are in this process; the exchange takes milliseconds.
constexpr long exchangeTimeoutSeconds = 30;

using Session = std::unique_ptr<ssh_session_struct, decltype(&ssh_free)>;
using Bind = std::unique_ptr<ssh_bind_struct, decltype(&ssh_bind_free)>;

// Serves one key exchange on `fd` with `key` as the host key, then shuts
// the socket, so that the client never waits on a server that gave up.
void serveKeyExchange(ssh_key key, int fd)
{
    const Bind bind(ssh_bind_new(), &ssh_bind_free);
    const Session session(ssh_new(), &ssh_free);
    // The bind owns the key it takes.
    ssh_key hostKey = ssh_key_dup(key);
    bool processConfig = false;
    long timeout = exchangeTimeoutSeconds;
    const bool ready = bind && session && hostKey
                       && ssh_bind_options_set(bind.get(), SSH_BIND_OPTIONS_PROCESS_CONFIG, &processConfig) == SSH_OK
                       && ssh_options_set(session.get(), SSH_OPTIONS_TIMEOUT, &timeout) == SSH_OK;
    if (ready && ssh_bind_options_set(bind.get(), SSH_BIND_OPTIONS_IMPORT_KEY, hostKey) == SSH_OK) {
        // The session closes the copy it is given.
        if (ssh_bind_accept_fd(bind.get(), session.get(), ::dup(fd)) == SSH_OK)
            ssh_handle_key_exchange(session.get());
    } else {
        ssh_key_free(hostKey);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Runs the client's side of the exchange on `fd` (which the session takes)
// and says whether the server's signature verified under its key.
bool exchangeVerifies(int fd)
{
    const Session session(ssh_new(), &ssh_free);
    if (!session) {
        ::close(fd);
        return false;
    }
    bool processConfig = false;
    long timeout = exchangeTimeoutSeconds;
    socket_t socket = fd;
    if (ssh_options_set(session.get(), SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK
        || ssh_options_set(session.get(), SSH_OPTIONS_HOST, "key-check") != SSH_OK
        || ssh_options_set(session.get(), SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK
        || ssh_options_set(session.get(), SSH_OPTIONS_FD, &socket) != SSH_OK) {
        ::close(fd);
        return false;
    }
    const bool verified = ssh_connect(session.get()) == SSH_OK;
    ssh_disconnect(session.get());
    return verified;
}

} // namespace

bool privateKeySignsForItsPublicKey(ssh_key_struct *key)
{
    int ends[2];
    if (!ssh_key_is_private(key) || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    std::thread server(serveKeyExchange, key, ends[0]);
    const bool verified = exchangeVerifies(ends[1]);
    server.join();
    return verified;
}
