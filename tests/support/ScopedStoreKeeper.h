#pragma once

#include "platform/StoreKeeper.h"

// A fresh store keeper installed as the shared one for one test, so that
// what it tells is the test's own.
class ScopedStoreKeeper
{
public:
    explicit ScopedStoreKeeper(std::chrono::milliseconds retryInterval = StoreKeeper::defaultRetryInterval);
    ~ScopedStoreKeeper();
    ScopedStoreKeeper(const ScopedStoreKeeper &) = delete;
    ScopedStoreKeeper &operator=(const ScopedStoreKeeper &) = delete;

    StoreKeeper *operator->() { return &m_keeper; }
    StoreKeeper *get() { return &m_keeper; }

private:
    StoreKeeper m_keeper;
    StoreKeeper *m_previous;
};
