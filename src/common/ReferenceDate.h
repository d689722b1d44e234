#pragma once

#include <QDateTime>

// Stored dates are seconds since 2001-01-01 00:00:00 UTC, as a JSON number
// with a fractional part; every file and the cloud mirror use this encoding.
namespace ReferenceDate {

// The earliest representable date, used as "never" in orderings.
inline constexpr double distantPastSeconds = -63114076800.0;

QDateTime epoch();
double secondsSinceEpoch(const QDateTime &date);
QDateTime fromSecondsSinceEpoch(double seconds);
QDateTime distantPast();

} // namespace ReferenceDate
