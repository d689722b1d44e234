#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUuid>

#include <optional>

// Typed reading of stored JSON records. Each converter gives no value when
// the JSON value has the wrong type, so a reader can tell a missing key from
// a mistyped one and apply its own failure rule.
namespace JsonFields {

std::optional<QString> string(const QJsonValue &value);
std::optional<bool> boolean(const QJsonValue &value);
std::optional<double> number(const QJsonValue &value);
// A JSON number with an integral value that fits in 64 bits (22 and 22.0).
std::optional<qint64> integer(const QJsonValue &value);
// UUID text in the 8-4-4-4-12 form.
std::optional<QUuid> uuid(const QJsonValue &value);
// Seconds since 2001-01-01 00:00:00 UTC.
std::optional<QDateTime> date(const QJsonValue &value);
// An array whose elements are all strings.
std::optional<QStringList> stringList(const QJsonValue &value);

QJsonValue fromUuid(const QUuid &id);
QJsonValue fromDate(const QDateTime &date);

// `written` with every key of `earlier` that is none of `known` added: what
// a newer version wrote into a record stays when this one rewrites it.
QJsonObject withUnknownKeys(QJsonObject written, const QJsonObject &earlier,
                            std::initializer_list<QLatin1StringView> known);

// Reads an optional key: a missing or null key leaves `out` empty and
// succeeds; a present value must convert, otherwise the read fails.
template <typename T>
bool readOptional(const QJsonObject &object, QLatin1StringView key,
                  std::optional<T> (*convert)(const QJsonValue &), std::optional<T> &out)
{
    const QJsonValue value = object.value(key);
    out.reset();
    if (value.isUndefined() || value.isNull())
        return true;
    out = convert(value);
    return out.has_value();
}

// Reads a key that must be present and convert.
template <typename T>
bool readRequired(const QJsonObject &object, QLatin1StringView key,
                  std::optional<T> (*convert)(const QJsonValue &), T &out)
{
    std::optional<T> value;
    if (!readOptional(object, key, convert, value) || !value)
        return false;
    out = std::move(*value);
    return true;
}

// Reads an optional key with a fallback for a missing or null key.
template <typename T>
bool readWithDefault(const QJsonObject &object, QLatin1StringView key,
                     std::optional<T> (*convert)(const QJsonValue &), T fallback, T &out)
{
    std::optional<T> value;
    if (!readOptional(object, key, convert, value))
        return false;
    out = value ? std::move(*value) : std::move(fallback);
    return true;
}

// The top-level array of a stored list; no value for bytes that are not
// JSON or hold something else.
std::optional<QJsonArray> parseArray(const QByteArray &bytes);

// A whole list of records (each with toJson()) as one compact JSON array.
template <typename T>
QByteArray encodeList(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records)
        array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Reads a stored list with `read` (QJsonValue -> std::optional<T>). Fails as
// a whole when the bytes are not a JSON array or any element does not read.
template <typename T, typename Read>
std::optional<QList<T>> decodeList(const QByteArray &bytes, Read read)
{
    const std::optional<QJsonArray> array = parseArray(bytes);
    if (!array)
        return std::nullopt;
    QList<T> records;
    records.reserve(array->size());
    for (const QJsonValue element : *array) {
        std::optional<T> record = read(element);
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

} // namespace JsonFields
