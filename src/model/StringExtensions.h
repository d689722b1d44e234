#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Small text operations shared by records, lists and searches.

// The text without leading and trailing white space and line breaks; no
// value for no input or when nothing is left.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text);

// The words of the text: the runs between Unicode white space, in order.
QStringList searchTokens(const QString &text);

// Stable ascending sort by the current locale's case-insensitive comparison;
// strings that compare the same keep their relative order.
void sortStringsLocalizedCaseInsensitive(QStringList &strings);
