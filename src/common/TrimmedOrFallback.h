#pragma once

#include <QString>

// The text trimmed of white space and line breaks when anything is left;
// otherwise the fallback exactly as given. Names of keys, comments of new
// keys and names of uploads fall back this way.
QString trimmedOrFallback(const QString &text, const QString &fallback);
