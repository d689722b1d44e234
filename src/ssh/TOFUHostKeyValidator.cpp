#include "ssh/TOFUHostKeyValidator.h"

#include "secrets/KeychainSecrets.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionError.h"

#include <memory>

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

    if (askPerson(presented, cancellation) == HostKeyTrustDecision::Reject)
        throw SSHConnectionError(SSHConnectionError::Kind::HostKeyRejected);
    // A pin that cannot be saved only means the question comes again next time.
    KeychainSecrets::saveHostKeyFingerprint(presented, m_hostID);
}

HostKeyTrustDecision TOFUHostKeyValidator::askPerson(const QString &fingerprint,
                                                     const std::shared_ptr<SSHCancellation> &cancellation) const
{
    QFuture<HostKeyTrustDecision> answer = m_onFirstContact(fingerprint);
    cancellation->waitFor(answer);
    // An abandoned question (a cancelled or failed future) trusts nothing.
    try {
        if (!answer.isCanceled() && answer.resultCount() > 0)
            return answer.result();
    } catch (...) {
    }
    return HostKeyTrustDecision::Reject;
}
