/*
 * Turns the tombstone map into one compact JSON array of alternating id and date values, and reads
 * such an array back. Decoding takes the whole array or nothing.
 */
#include "stores/HostTombstones.h"

#include "common/JsonFields.h"
#include "common/UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace HostTombstones {

QByteArray encode(const HostTombstoneMap &tombstones)
{
    QList<QUuid> ids = tombstones.keys();
    // QHash iteration order is unspecified. Sorting by the same text the ids are written as fixes
    // the order of the written pairs.
    std::sort(ids.begin(), ids.end(),
              [](const QUuid &a, const QUuid &b) { return UuidText::toString(a) < UuidText::toString(b); });
    QJsonArray array;
    for (const QUuid &id : ids) {
        array.append(JsonFields::fromUuid(id));
        array.append(JsonFields::fromDate(tombstones.value(id)));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<HostTombstoneMap> decode(const QByteArray &bytes)
{
    const std::optional<QJsonArray> parsed = JsonFields::parseArray(bytes);
    // An odd count cannot split into id and date pairs (five elements leave a last id without a
    // date), so the input is refused before any pair is read.
    if (!parsed || parsed->size() % 2 != 0)
        return std::nullopt;
    const QJsonArray &array = *parsed;
    HostTombstoneMap tombstones;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        const auto id = JsonFields::uuid(array.at(i));
        const auto deletedAt = JsonFields::date(array.at(i + 1));
        // One bad pair refuses the whole array; no partial map is returned.
        if (!id || !deletedAt)
            return std::nullopt;
        tombstones.insert(*id, *deletedAt);
    }
    return tombstones;
}

} // namespace HostTombstones
