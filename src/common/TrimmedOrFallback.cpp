/*
 * Delegates to trimmedNonEmpty, whose empty result selects the fallback.
 */
#include "common/TrimmedOrFallback.h"

#include "common/StringExtensions.h"

QString trimmedOrFallback(const QString &text, const QString &fallback)
{
    return trimmedNonEmpty(text).value_or(fallback);
}
