#pragma once

#include <QHashFunctions>

#include <optional>

// Hashes an optional value as a presence marker followed by the value, so
// that an absent value and a present default value hash apart.
template <typename T>
size_t qHashOptional(const std::optional<T> &value, size_t seed = 0)
{
    return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}
