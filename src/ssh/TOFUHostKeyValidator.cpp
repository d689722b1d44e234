#include "ssh/TOFUHostKeyValidator.h"

#include "secrets/KeychainSecrets.h"
#include "ssh/PollWakeup.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"

#include <poll.h>

#include <cerrno>
#include <memory>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

using KeyPointer = std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)>;

QString presentedFingerprint(ssh_session session)
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK)
        throw SSHConnectionError::underlying(u"The server presented no host key."_s);
    const KeyPointer owned(key, &ssh_key_free);
    return TOFUHostKeyValidator::fingerprint(key);
}

// Waits for the person's answer for as long as the server keeps the
// connection open; false once it has closed it first (OpenSSH gives a
// connection two minutes to sign in, LoginGraceTime). Only the end of the
// stream is looked for: what the server sent meanwhile stays unread, for
// the session to read once the answer has come.
bool waitWhileConnected(QFuture<HostKeyTrustDecision> answer, int serverSocket, SSHCancellation &cancellation)
{
    const auto answered = std::make_shared<PollWakeup>();
    answer.then(QtFuture::Launch::Sync, [answered](const QFuture<HostKeyTrustDecision> &) { answered->signal(); })
        .onCanceled([answered] { answered->signal(); });
    while (!answer.isFinished() && !answer.isCanceled()) {
        pollfd fds[] = {
            {serverSocket, POLLRDHUP, 0},
            {cancellation.wakeupFd(), POLLIN, 0},
            {answered->fd(), POLLIN, 0},
        };
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "Could not wait for the host-key answer");
        cancellation.throwIfCancelled();
        // An answer given at the same moment still counts.
        if ((fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) && !answer.isFinished())
            return false;
    }
    return true;
}

} // namespace

TOFUHostKeyValidator::TOFUHostKeyValidator(QUuid hostID, FirstContactHandler onFirstContact)
    : m_hostID(hostID)
    , m_onFirstContact(std::move(onFirstContact))
{
}

QString TOFUHostKeyValidator::fingerprint(ssh_key key)
{
    unsigned char *digest = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &digest, &length) != SSH_OK)
        throw SSHConnectionError::underlying(u"The server's host key could not be read."_s);
    const QByteArray bytes(reinterpret_cast<const char *>(digest), qsizetype(length));
    ssh_clean_pubkey_hash(&digest);
    return u"SHA256:"_s + QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
}

void TOFUHostKeyValidator::validate(ssh_session session, const std::shared_ptr<SSHCancellation> &cancellation) const
{
    const QString presented = presentedFingerprint(session);
    const auto pinned = KeychainSecrets::readResult(KeychainSecrets::account(m_hostID, KeychainSecretKind::hostKeyFingerprint));
    if (pinned.isFound()) {
        if (pinned.value != presented)
            throw SSHConnectionError::hostKeyMismatch(pinned.value, presented);
        return;
    }
    if (pinned.status != KeychainSecrets::Status::NotFound)
        throw SSHConnectionError::underlying(
            u"The trusted host key could not be read from the system keyring, so the server could not be verified."_s);

    if (askPerson(presented, ssh_get_fd(session), cancellation) == HostKeyTrustDecision::Reject)
        throw SSHConnectionError(SSHConnectionError::Kind::HostKeyRejected);
    // A pin that cannot be saved only means the question comes again next time.
    KeychainSecrets::saveHostKeyFingerprint(presented, m_hostID);
}

HostKeyTrustDecision TOFUHostKeyValidator::askPerson(const QString &fingerprint, int serverSocket,
                                                     const std::shared_ptr<SSHCancellation> &cancellation) const
{
    QFuture<HostKeyTrustDecision> answer = m_onFirstContact(fingerprint);
    if (!waitWhileConnected(answer, serverSocket, *cancellation)) {
        // Withdrawn: whoever put the question sees its future cancelled.
        answer.cancel();
        throw SSHConnectionError(SSHConnectionError::Kind::ClosedWhileAwaitingTrust);
    }
    // An abandoned question (a cancelled or failed future) trusts nothing.
    try {
        if (!answer.isCanceled() && answer.resultCount() > 0)
            return answer.result();
    } catch (...) {
    }
    return HostKeyTrustDecision::Reject;
}
