#pragma once

#include "platform/InMemorySecretStore.h"

// A fresh, empty in-memory secret store installed as the shared store for
// the lifetime of one test; the previous one comes back afterwards.
class ScopedSecretStore
{
public:
    ScopedSecretStore();
    ~ScopedSecretStore();
    ScopedSecretStore(const ScopedSecretStore &) = delete;
    ScopedSecretStore &operator=(const ScopedSecretStore &) = delete;

    InMemorySecretStore &operator*() { return m_store; }
    InMemorySecretStore *operator->() { return &m_store; }

private:
    InMemorySecretStore m_store;
    SecretStore *m_previous;
};
