/*
 * Splits a cloud host list into the hosts this build takes and the records it leaves out, then
 * builds the list to push back so that the left-out records are kept. read parses a JSON array and
 * runs each element through Host::fromJson and Host::refusal. Each element lands either in hosts
 * and takenRecords, filled in step, or in leftOut. idsHeldFrom and listToPush work on that result.
 * listToPush drops hosts whose id a left-out record holds, reuses a taken record when its host is
 * unchanged, and appends every left-out record last.
 */
#include "stores/CloudHostRecords.h"

#include "common/JsonFields.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Takes the id and date from the parsed host when there is one; otherwise reads them from the raw
// record, where either may be missing.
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
    // A value that is not an array leaves isList false and every list empty.
    if (!array)
        return records;
    records.isList = true;
    for (const QJsonValue element : *array) {
        std::optional<Host> host = Host::fromJson(element);
        const std::optional<QString> reason = host ? host->refusal() : u"it is not in the form Ottavel reads"_s;
        if (reason) {
            records.leftOut.append(leftOutRecord(element, host, *reason));
        } else {
            records.hosts.append(std::move(*host));
            // Appended together with hosts, so index i of takenRecords is the record of hosts[i].
            records.takenRecords.append(element.toObject());
        }
    }
    return records;
}

QStringList CloudHostRecords::leftOutReasons() const
{
    QStringList reasons;
    for (const LeftOut &left : leftOut)
        reasons << left.reason;
    return reasons;
}

QSet<QUuid> CloudHostRecords::idsHeldFrom(const QList<Host> &hosts) const
{
    QHash<QUuid, QDateTime> dates;
    for (const Host &host : hosts)
        dates.insert(host.id, host.modifiedAt);
    // Ids of taken hosts are removed first, so a left-out record whose id is also taken holds
    // nothing.
    for (const Host &taken : this->hosts)
        dates.remove(taken.id);
    QSet<QUuid> held;
    for (const LeftOut &left : leftOut) {
        if (!left.id)
            continue;
        const auto date = dates.constFind(*left.id);
        // Example: a host dated 10:00 with a left-out record of its id dated 11:00, or undated, is
        // held; with the record dated 09:00 it is not.
        if (date != dates.constEnd() && (!left.modifiedAt || *left.modifiedAt > *date))
            held.insert(*left.id);
    }
    return held;
}

QByteArray CloudHostRecords::listToPush(const QList<Host> &hosts, const CloudHostRecords &current)
{
    const QSet<QUuid> held = current.idsHeldFrom(hosts);
    QHash<QUuid, qsizetype> takenAt;
    // Walking backwards lets the earliest index overwrite later ones, so a repeated id maps to its
    // first record.
    for (qsizetype i = current.hosts.size() - 1; i >= 0; --i)
        takenAt.insert(current.hosts.at(i).id, i);
    QJsonArray list;
    for (const Host &host : hosts) {
        if (held.contains(host.id))
            continue;
        const auto taken = takenAt.constFind(host.id);
        // An unchanged host pushes its record as it came; a changed one is written over that
        // record, so keys this build does not know survive.
        if (taken == takenAt.constEnd())
            list.append(host.toJson());
        else if (current.hosts.at(*taken) == host)
            list.append(current.takenRecords.at(*taken));
        else
            list.append(host.toJson(current.takenRecords.at(*taken)));
    }
    for (const LeftOut &left : current.leftOut)
        list.append(left.record);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}
