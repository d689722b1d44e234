/*
 * Hashes the three fields operator== compares, each hash seeding the next.
 */
#include "hosts/AttachTarget.h"

#include "common/OptionalHash.h"

size_t qHash(const AttachTarget &target, size_t seed)
{
    return qHashMulti(qHashOptional(target.sessionOverride, qHash(target.host, seed)), target.isNewTmuxSession);
}
