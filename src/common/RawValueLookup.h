#pragma once

#include <QString>

#include <optional>

// The case of an enumeration-like value type (with allCases() and
// rawValue()) whose raw value equals `raw` exactly; no value otherwise.
template <typename T>
std::optional<T> caseWithRawValue(const QString &raw)
{
    for (const T value : T::allCases()) {
        if (value.rawValue() == raw)
            return value;
    }
    return std::nullopt;
}
