#include "stores/CloudHostRecords.h"

#include "common/JsonFields.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

CloudHostRecords::LeftOut leftOutRecord(const QJsonValue &record, const std::optional<Host> &host, const QString &reason)
{
    CloudHostRecords::LeftOut left{.record = record, .reason = reason};
    if (host) {
        left.id = host->id;
        left.modifiedAt = host->modifiedAt;
        return left;
    }
    const QJsonObject object = record.toObject();
    left.id = JsonFields::uuid(object.value("id"_L1));
    left.modifiedAt = JsonFields::date(object.value("modifiedAt"_L1));
    return left;
}

} // namespace

CloudHostRecords CloudHostRecords::read(const QByteArray &value)
{
    CloudHostRecords records;
    const std::optional<QJsonArray> array = JsonFields::parseArray(value);
    if (!array)
        return records;
    records.isList = true;
    for (const QJsonValue element : *array) {
        std::optional<Host> host = Host::fromJson(element);
        const std::optional<QString> reason = host ? host->refusal() : u"it is not in the form Ottavel reads"_s;
        if (reason)
            records.leftOut.append(leftOutRecord(element, host, *reason));
        else
            records.hosts.append(std::move(*host));
    }
    return records;
}

QSet<QUuid> CloudHostRecords::leftOutIDs() const
{
    QSet<QUuid> ids;
    for (const LeftOut &left : leftOut) {
        if (left.id)
            ids.insert(*left.id);
    }
    return ids;
}

QStringList CloudHostRecords::leftOutReasons() const
{
    QStringList reasons;
    for (const LeftOut &left : leftOut)
        reasons << left.reason;
    return reasons;
}

QByteArray CloudHostRecords::listToPush(const QList<Host> &hosts, const CloudHostRecords &current)
{
    QHash<QUuid, QDateTime> pushedDates;
    for (const Host &host : hosts)
        pushedDates.insert(host.id, host.modifiedAt);
    QJsonArray kept;
    QSet<QUuid> heldInCloud;
    for (const LeftOut &left : current.leftOut) {
        const auto pushed = left.id ? pushedDates.constFind(*left.id) : pushedDates.constEnd();
        if (pushed != pushedDates.constEnd() && left.modifiedAt && *left.modifiedAt <= *pushed)
            continue;
        kept.append(left.record);
        if (left.id)
            heldInCloud.insert(*left.id);
    }
    QJsonArray list;
    for (const Host &host : hosts) {
        if (!heldInCloud.contains(host.id))
            list.append(host.toJson());
    }
    for (const QJsonValue record : std::as_const(kept))
        list.append(record);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}
