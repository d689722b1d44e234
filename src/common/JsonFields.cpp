/*
 * Converts QJsonValue values into typed optionals, parses stored arrays, and carries unknown keys
 * across a rewrite. Each converter checks the JSON type first and gives no value on a mismatch;
 * integer and date also reject values out of range.
 */
#include "common/JsonFields.h"

#include "common/ReferenceDate.h"
#include "common/UuidText.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace JsonFields {

namespace {

// 2^63 as a double; integral doubles in [-2^63, 2^63) convert exactly.
constexpr double int64Bound = 9223372036854775808.0;
// Dates further than this from 2001 overflow the millisecond clock.
constexpr double dateBoundSeconds = 9.0e15;

} // namespace

std::optional<QString> string(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<double> number(const QJsonValue &value)
{
    // isDouble is true for every JSON number, whole or not.
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Integers that the parser kept exactly come back as 64-bit integers;
    // anything else is a double that must be whole and in range.
    const QVariant exact = value.toVariant();
    // When the parser kept an exact 64-bit integer, it is taken directly, which keeps precision
    // beyond what a double can hold.
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    const double d = value.toDouble();
    // For example, 22.5 is rejected as not whole, 1e19 is rejected as out of range, and -2^63 is
    // accepted.
    if (std::trunc(d) != d || d < -int64Bound || d >= int64Bound)
        return std::nullopt;
    return qint64(d);
}

std::optional<QUuid> uuid(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return UuidText::parse(value.toString());
}

std::optional<QDateTime> date(const QJsonValue &value)
{
    const std::optional<double> seconds = number(value);
    // Any number whose magnitude exceeds the bound, such as 1e16, gives no date.
    if (!seconds || std::abs(*seconds) > dateBoundSeconds)
        return std::nullopt;
    return ReferenceDate::fromSecondsSinceEpoch(*seconds);
}

std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue element : value.toArray()) {
        // A single non-string element, as in ["a", 1], fails the whole list.
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

std::optional<QJsonArray> parseArray(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON whose top level is an object also gives no value.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

QJsonValue fromUuid(const QUuid &id)
{
    return UuidText::toString(id);
}

QJsonValue fromDate(const QDateTime &date)
{
    return ReferenceDate::secondsSinceEpoch(date);
}

QJsonObject withUnknownKeys(QJsonObject written, const QJsonObject &earlier,
                            std::initializer_list<QLatin1StringView> known)
{
    for (auto it = earlier.constBegin(); it != earlier.constEnd(); ++it) {
        const QString key = it.key();
        // Each key of `earlier` is checked against every known name; only keys matching none of
        // them are copied into `written`.
        if (std::none_of(known.begin(), known.end(), [&](QLatin1StringView name) { return name == key; }))
            written.insert(key, it.value());
    }
    return written;
}

} // namespace JsonFields
