/*
 * Checks the host editor's private key on a background parse, one at a time: check digests the key
 * and passphrase, ignores a repeat of the last pair and queues a new one; startWaitingCheck hands
 * the queued pair to the parser, and its continuation reports only if no newer pair arrived, then
 * starts whatever waits. A generation counter ties each result to its pair, and finish emits
 * changed only when what it reports differs.
 */
#include "hosts/PerHostKeyCheck.h"

#include "platform/ContextContinuation.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "secrets/SecretWipe.h"
#include "common/TextFolding.h"

#include <QCryptographicHash>

namespace {

QByteArray digestOf(const QString &key, const QString &passphrase)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &part : {key, passphrase}) {
        // Each text goes in as its UTF-16 units, two bytes each.
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(part.constData()), part.size() * 2));
        // Apart, so that no other split of the same characters matches.
        hash.addData(QByteArrayView("\0\0", 2));
    }
    return hash.result();
}

} // namespace

PerHostKeyCheck::PerHostKeyCheck(QObject *parent)
    : QObject(parent)
{
}

void PerHostKeyCheck::check(const std::optional<QString> &key, const QString &passphrase)
{
    // A missing key is digested as empty text, so no key and an empty key with the same passphrase
    // are the same pair.
    const QString text = key.value_or(QString());
    QByteArray digest = digestOf(text, passphrase);
    if (digest == m_subjectDigest)
        return;
    m_subjectDigest = std::move(digest);
    // A parse still running for the older pair sees a different generation and drops its result.
    ++m_generation;
    // A pair that was still waiting is wiped and replaced, so only the newest pair is parsed next.
    if (m_waiting) {
        SecretWipe::wipe(m_waiting->key);
        SecretWipe::wipe(m_waiting->passphrase);
        m_waiting.reset();
    }
    // Blank text is reported as None without parsing.
    if (TextFolding::trimmed(text).isEmpty()) {
        finish(State::None);
        return;
    }
    m_waiting = Subject{text, passphrase};
    finish(State::Checking);
    startWaitingCheck();
}

void PerHostKeyCheck::startWaitingCheck()
{
    // Only one parse runs at a time; the waiting pair is picked up when the running one finishes.
    if (m_isRunning || !m_waiting)
        return;
    Subject subject = std::move(*m_waiting);
    m_waiting.reset();
    m_isRunning = true;
    const quint64 generation = m_generation;
    continueInContext(
        parseOpenSSHPrivateKeyInBackground(subject.key, subject.passphrase, {}), this,
        [this, generation](const QFuture<std::variant<SSHKeyImportResult, SSHKeyImportError>> &parsed) {
            const auto &outcome = parsed.result();
            m_isRunning = false;
            if (generation == m_generation) {
                if (const auto *result = std::get_if<SSHKeyImportResult>(&outcome))
                    finish(State::Passed, {}, result->publicKey);
                else if (const auto &error = std::get<SSHKeyImportError>(outcome);
                         error.value() == SSHKeyImportError::passphraseRequired)
                    finish(State::NeedsPassphrase);
                else
                    finish(State::Failed, error.errorDescription());
            }
            // Runs whether or not the result was kept, so a pair that arrived during the parse
            // starts now.
            startWaitingCheck();
        });
    // The local copies of the secrets are wiped once the parse has been started.
    SecretWipe::wipe(subject.key);
    SecretWipe::wipe(subject.passphrase);
}

void PerHostKeyCheck::finish(State state, QString failure, QString publicKeyLine)
{
    // A report equal to the current one emits nothing.
    if (state == m_state && failure == m_failure && publicKeyLine == m_publicKeyLine)
        return;
    m_state = state;
    m_failure = std::move(failure);
    m_publicKeyLine = std::move(publicKeyLine);
    Q_EMIT changed();
}
