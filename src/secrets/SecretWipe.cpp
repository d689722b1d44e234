/*
 * Overwrites a secret with OPENSSL_cleanse, then clears it. A buffer that is not detached is only
 * cleared, because a non-const data() would detach it and wipe a fresh copy.
 */
#include "secrets/SecretWipe.h"

#include <openssl/crypto.h>

namespace SecretWipe {

void wipe(QString &text)
{
    if (text.isDetached())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(QByteArray &bytes)
{
    if (bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipe(std::optional<QString> &text)
{
    if (text)
        wipe(*text);
    text.reset();
}

} // namespace SecretWipe
