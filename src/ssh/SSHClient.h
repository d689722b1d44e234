#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include <sys/types.h>

#include <libssh/libssh.h>

class SSHAuthenticationMethod;
class SSHCancellation;
class TOFUHostKeyValidator;

// One SSH session whose host key has been checked and whose user has signed
// in. It is created, used and closed on one thread only.
//
// Every session is set up the same way: OpenSSH's configuration files are not
// read, so no ProxyCommand ever runs; known-hosts files are not consulted
// (the validator decides); the only credential offered is the one given (no
// agent, no keys found on disk); blocking calls time out after 30 seconds.
class SSHClient
{
public:
    // The connect time-out, for the TCP connection and each blocking call.
    static constexpr std::chrono::seconds timeout{30};

    // Dials address:port, then open(). Throws whatever the dialer or open()
    // throws.
    static std::unique_ptr<SSHClient> dial(const QString &address, qint64 port, const SSHAuthenticationMethod &method,
                                           const TOFUHostKeyValidator &validator,
                                           const std::shared_ptr<SSHCancellation> &cancellation);
    // Version exchange (SSHVersionExchange) and key exchange over a connected
    // socket (owned from here on, also on failure), then the host-key check,
    // then authentication. Throws the lower layer's error, the validator's
    // SSHConnectionError, SSHConnectionError::NotSSHServer or ClosedWithoutSSH
    // for a peer that does not speak SSH, ServerSpeaksOnlySSH1 for one that
    // speaks only SSH-1, ClosedByServer for one that hung up without a word
    // before the key exchange was done, ClosedDuringSignIn (with its last
    // banner) for one that did so while signing us in, DisconnectedByServer
    // for one that said why it hung up, a NoCommon kind for one with no
    // algorithm of a sort in common, the authentication's errors
    // (SSHAuthenticationMethod), SentNoVersion for one that took the
    // connection and sent nothing within the time-out, AnsweredTooSlowly for
    // one that began but had not finished its version line, key exchange or
    // an answer during sign-in within the time-out, or
    // SSHConnectionError::NotConnected once cancelled. Sign-in waits through
    // SSHSessionWait, so a server that hangs up ends it at once.
    static std::unique_ptr<SSHClient> open(int socketFd, const QString &address, const SSHAuthenticationMethod &method,
                                           const TOFUHostKeyValidator &validator,
                                           const std::shared_ptr<SSHCancellation> &cancellation);

    ~SSHClient();
    SSHClient(const SSHClient &) = delete;
    SSHClient &operator=(const SSHClient &) = delete;

    ssh_session session() const { return m_session; }
    // What the server said of the credential it took (SSHSessionWait's
    // signInMessage), for a session that then ends before it serves.
    const QString &signInMessage() const { return m_signInMessage; }
    // The descriptor to poll for incoming data.
    int pollFd() const;

    // Says goodbye to the server and releases the session; idempotent. A
    // failure of the goodbye is ignored.
    void close();

private:
    // Which socket a descriptor refers to.
    struct SocketIdentity
    {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const SocketIdentity &) const = default;
    };
    static std::optional<SocketIdentity> identityOf(int fd);

    SSHClient(int socketFd, std::shared_ptr<SSHCancellation> cancellation);

    void configure(const QString &address, const QString &username);
    void handshake(const SSHAuthenticationMethod &method, const TOFUHostKeyValidator &validator);
    // libssh's key exchange, over the socket handed over; throws as open()
    // says.
    void exchangeKeys();
    // Once the server's version line is next on m_socket: libssh's
    // descriptor number is made to name m_socket (see SSHVersionExchange).
    void handOverServerSocket();
    void releaseSockets();

    // Ours, registered with the cancellation so that cancelling shuts it down.
    int m_socket;
    // The descriptor handed to libssh: first one end of a socket pair, then a
    // duplicate of m_socket under the same number. libssh closes it on some
    // failure paths and not on others; see releaseSockets().
    int m_librarySocket = -1;
    std::optional<SocketIdentity> m_librarySocketIdentity;
    // The pair's other end, where libssh's version line comes out; closed
    // once the server's socket has taken the pair's place.
    int m_relaySocket = -1;
    ssh_session m_session;
    std::shared_ptr<SSHCancellation> m_cancellation;
    QString m_signInMessage;
};
