/*
 * Waits on the store's Ed25519 key generation and returns its outcome; if the future fails, it
 * records a test failure and returns an import error instead.
 */
#include "support/GeneratedKey.h"

#include "support/FutureOutcome.h"

#include <gtest/gtest.h>

SSHKeyStore::Outcome generatedKey(SSHKeyStore &store, const QString &name, const std::optional<QString> &comment)
{
    FutureOutcome<SSHKeyStore::Outcome> outcome = awaitFuture(store.generateEd25519Key(name, comment));
    if (!outcome.succeeded()) {
        ADD_FAILURE() << "The key was not made.";
        return SSHKeyImportError(SSHKeyImportError::invalidPrivateKey, QStringLiteral("not made"));
    }
    return *outcome.value;
}
