/*
 * Formats with one decimal in SI units, which step by 1000.
 */
#include "platform/ByteCountText.h"

#include <QLocale>

#include <algorithm>
#include <limits>

QString byteCountText(quint64 bytes)
{
    // Without this clamp, counts above 2^63−1 would wrap negative in the cast to qint64.
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    return QLocale().formattedDataSize(qint64(std::min(bytes, largest)), 1, QLocale::DataSizeSIFormat);
}
