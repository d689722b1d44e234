#pragma once

#include <algorithm>
#include <initializer_list>

// Orders made of several keys compared in turn: each key gives a
// strcmp-like result and the first one that is not zero decides.
namespace OrderComparison {

template <typename T>
int compare(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Whether a sorts before b by these key comparisons, most important first;
// all equal is not before.
inline bool isBefore(std::initializer_list<int> comparisons)
{
    const auto decisive = std::ranges::find_if(comparisons, [](int c) { return c != 0; });
    return decisive != comparisons.end() && *decisive < 0;
}

} // namespace OrderComparison
