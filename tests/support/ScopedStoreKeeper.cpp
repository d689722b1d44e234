/*
 * Installs a keeper with the given retry interval as the shared one until destruction restores the
 * previous one.
 */
#include "support/ScopedStoreKeeper.h"

ScopedStoreKeeper::ScopedStoreKeeper(std::chrono::milliseconds retryInterval)
    : m_keeper(retryInterval)
    , m_previous(StoreKeeper::shared())
{
    StoreKeeper::setShared(&m_keeper);
}

ScopedStoreKeeper::~ScopedStoreKeeper()
{
    StoreKeeper::setShared(m_previous);
}
