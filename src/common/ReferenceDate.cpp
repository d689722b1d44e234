/*
 * Converts between QDateTime and seconds since the 2001 UTC epoch, with millisecond precision.
 */
#include "common/ReferenceDate.h"

#include <cmath>

namespace ReferenceDate {

QDateTime epoch()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

double secondsSinceEpoch(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - epoch().toMSecsSinceEpoch()) / 1000.0;
}

QDateTime fromSecondsSinceEpoch(double seconds)
{
    // Rounds to the nearest millisecond, so 1.0004 seconds lands 1000 ms after the epoch.
    const auto msecs = qint64(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(epoch().toMSecsSinceEpoch() + msecs, Qt::UTC);
}

QDateTime distantPast()
{
    return fromSecondsSinceEpoch(distantPastSeconds);
}

} // namespace ReferenceDate
