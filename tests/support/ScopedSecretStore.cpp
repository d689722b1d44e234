/*
 * Swaps the shared secret store for the member store, putting back whatever was shared before.
 */
#include "support/ScopedSecretStore.h"

ScopedSecretStore::ScopedSecretStore()
    : m_previous(SecretStore::shared())
{
    SecretStore::setShared(&m_store);
}

ScopedSecretStore::~ScopedSecretStore()
{
    SecretStore::setShared(m_previous);
}
