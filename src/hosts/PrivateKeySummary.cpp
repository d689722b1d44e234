/*
 * Reads the public part of an OpenSSH private-key text into what the editor shows: type,
 * public-key line, fingerprint and whether it is encrypted. Oversized text, text with no
 * container, and a container with no public-key type name all give nothing.
 */
#include "hosts/PrivateKeySummary.h"

#include "keys/OpenSSHKeyContainer.h"
#include "keys/OpenSSHKeyType.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "keys/SSHKeyIdentity.h"
#include "common/TextFolding.h"

std::optional<PrivateKeySummary> PrivateKeySummary::of(const QString &privateKeyText)
{
    // Read on every edit of the key field; a paste of megabytes is no key.
    if (isOversizedPrivateKeyText(privateKeyText))
        return std::nullopt;
    // Trimmed first, so whitespace around a paste does not stop the read.
    const auto container = OpenSSHKeyContainer::read(TextFolding::trimmed(privateKeyText));
    if (!container)
        return std::nullopt;
    const auto typeName = container->publicKeyTypeName();
    if (!typeName)
        return std::nullopt;

    PrivateKeySummary summary;
    const auto type = openSSHKeyTypeFromName(*typeName);
    // A known type gets its display name; an unknown one keeps its raw type name.
    summary.typeName = type ? displayName(*type) : QString::fromLatin1(*typeName);
    summary.publicKeyLine = QString::fromLatin1(*typeName + ' ' + container->publicKeyBlob.toBase64());
    // A fingerprint that cannot be made leaves the field empty rather than dropping the summary.
    summary.fingerprint = SSHKeyIdentity::publicKeyFingerprint(summary.publicKeyLine).value_or(QString());
    // Any cipher name other than "none" marks the key as encrypted.
    summary.isEncrypted = container->cipherName != "none";
    return summary;
}
