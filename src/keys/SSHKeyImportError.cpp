/*
 * Turns a failed key import into one value: a case plus an optional text payload, from which
 * errorDescription builds the message shown to the user. fromDetectionFailure maps the OpenSSH
 * reader's detection failures onto three of the cases. The other cases are built through the
 * constructor alone. Equality compares both the case and the payload.
 */
#include "keys/SSHKeyImportError.h"

#include "keys/OpenSSHKeyDetectionFailure.h"
#include "keys/OpenSSHPrivateKeyImport.h"

using namespace Qt::StringLiterals;

SSHKeyImportError::SSHKeyImportError(Case c, QString payload)
    : m_case(c)
    , m_payload(std::move(payload))
{
}

SSHKeyImportError SSHKeyImportError::fromDetectionFailure(const OpenSSHKeyDetectionFailure &failure)
{
    // Each detection kind picks a case, and the failure's own text becomes the payload.
    switch (failure.kind()) {
    case OpenSSHKeyDetectionFailure::unsupportedKeyType:
        // When the detector has no type name, a fixed phrase stands in, so the message ends "This
        // key is an unsupported type."
        return {unsupportedKeyType, failure.typeName().value_or(u"an unsupported type"_s)};
    case OpenSSHKeyDetectionFailure::foreignFormat:
        return {foreignKeyFormat, failure.description()};
    case OpenSSHKeyDetectionFailure::unreadableContainer:
        // An unreadable container leaves the switch and takes the shared return below. That return
        // also serves any kind the switch does not list.
        break;
    }
    // Reported as an invalid private key, with the detector's description as the reason.
    return {invalidPrivateKey, failure.description()};
}

QString SSHKeyImportError::errorDescription() const
{
    switch (m_case) {
    case unsupportedKeyType:
        return u"Ottavel can import ed25519 and RSA OpenSSH private keys. This key is "_s + m_payload + u'.';
    case invalidPrivateKey:
        return u"The private key could not be imported: "_s + m_payload;
    case foreignKeyFormat:
        return m_payload;
    case emptyPrivateKey:
        return u"Paste or choose an OpenSSH private key first."_s;
    case passphraseRequired:
        return u"This private key is encrypted. Enter its passphrase, then import again."_s;
    case incorrectPassphrase:
        return u"The passphrase did not unlock this private key."_s;
    case unsupportedCipher:
        // The cipher name is inserted as given, between the fixed sentence parts.
        return u"This key is encrypted with "_s + m_payload
               + u", which Ottavel cannot decrypt. Re-encrypt it with ssh-keygen -p -Z aes256-ctr."_s;
    case excessiveKeyDerivation:
        // The payload is the requested round count as text; the limit beside it comes from
        // maximumBcryptRounds.
        return u"This key asks for "_s + m_payload + u" rounds of passphrase hashing, more than the "_s
               + QString::number(maximumBcryptRounds)
               + u" Ottavel allows. Re-encrypt it with ssh-keygen -p -a 100."_s;
    case privateKeyNotStored:
        return u"The private key could not be saved in the system keyring, so the key was not added."_s;
    }
    // Every case returns above, so reaching this point is marked impossible. The empty return
    // satisfies compilers that still require a value.
    Q_UNREACHABLE();
    return {};
}
