#pragma once

#include "ssh/HostKeyTrustDecision.h"

#include <QFuture>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

#include <libssh/libssh.h>

class SSHCancellation;

// Trust on first use for one hop of one connection: the server's host key
// must match the fingerprint pinned for the saved host (hostID); with nothing
// pinned the person is asked (onFirstContact) and a trusted key is pinned for
// the next time. Pins belong to the saved host, not to a name and port.
class TOFUHostKeyValidator
{
public:
    // Called on the connection's worker thread; returns at once with a
    // future that the person's answer completes.
    using FirstContactHandler = std::function<QFuture<HostKeyTrustDecision>(const QString &fingerprint)>;

    TOFUHostKeyValidator(QUuid hostID, FirstContactHandler onFirstContact);

    // Runs after the key exchange and before authentication, on the thread
    // that owns the session. Returns when the key is trusted; otherwise
    // throws SSHConnectionError: HostKeyMismatch (the pin stays), HostKeyRejected,
    // NotConnected when cancelled while waiting for the person,
    // ClosedWhileAwaitingTrust when the server closed the connection first
    // (the question's future is cancelled), or Underlying
    // when the pin cannot be read (a locked or unreachable keyring is never
    // taken for a first contact).
    void validate(ssh_session session, const std::shared_ptr<SSHCancellation> &cancellation) const;

    // "SHA256:" and the unpadded standard Base64 of the SHA-256 digest of the
    // key's wire form: the same text as `ssh-keygen -lf`.
    static QString fingerprint(ssh_key key);

private:
    HostKeyTrustDecision askPerson(const QString &fingerprint, int serverSocket,
                                   const std::shared_ptr<SSHCancellation> &cancellation) const;

    QUuid m_hostID;
    FirstContactHandler m_onFirstContact;
};
