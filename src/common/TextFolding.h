#pragma once

#include <QString>

class QCollator;

// Text helpers shared by records, lists and search: trimming, folding and
// locale-aware comparison each have exactly one definition here.
namespace TextFolding {

// Removes leading and trailing white space and line breaks (Unicode
// separators, tab, CR, LF, VT, FF and NEL).
QString trimmed(const QString &text);

// Case- and diacritic-insensitive form: canonical decomposition, combining
// marks dropped, then Unicode case folding. Locale-independent.
QString folded(const QString &text);

// Locale-aware, case-insensitive comparison in the current locale:
// negative, zero or positive like strcmp.
int compareLocalizedCaseInsensitive(const QString &a, const QString &b);
// The collator behind compareLocalizedCaseInsensitive, one per thread.
const QCollator &localizedCaseInsensitiveCollator();

} // namespace TextFolding
