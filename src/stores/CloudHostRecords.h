#pragma once

#include "records/Host.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The cloud's host list read record by record, as other devices and other
// versions write it. The records this build takes become hosts; the others
// (a record it cannot read, a host that Host::refusal() refuses) are left
// out of the merge but not lost: a push puts them back into the list as
// they were, for a device or a version that can read them. A host taken is
// pushed back as its record came while this device leaves it as it read
// it, and with the keys this build does not know once it changed it, so
// that a newer version's fields outlive this one.
struct CloudHostRecords
{
    // A record that was not taken, with what can be told of it.
    struct LeftOut
    {
        QJsonValue record;
        // Why it was not taken, as a clause ("its port is 0, not 1 to 65535").
        QString reason;
        // Its id and modifiedAt, where those read.
        std::optional<QUuid> id{};
        std::optional<QDateTime> modifiedAt{};
    };

    // Whether the value is a JSON array at all; one that is not holds no
    // records to take or to keep.
    bool isList = false;
    QList<Host> hosts;
    // The record each of `hosts` was read from, in the same order.
    QList<QJsonObject> takenRecords;
    QList<LeftOut> leftOut;

    static CloudHostRecords read(const QByteArray &value);

    QStringList leftOutReasons() const;

    // The ids of `hosts` whose place in the cloud a record left out holds:
    // one with that id and a later modifiedAt, or one whose date does not
    // read, where no record taken holds the id too. Such a host stays on
    // this device alone, so that no push adds a second record of the id.
    QSet<QUuid> idsHeldFrom(const QList<Host> &hosts) const;

    // The list to write over `current` (what the cloud holds now): `hosts`
    // but those whose id a left-out record holds (idsHeldFrom), then every
    // record that `current` left out, as it was. A host equal to the one
    // read from the first record of its id in `current` is that record as
    // it was; one that differs is written over that record
    // (Host::toJson(earlier)). A left-out record is never dropped, not even
    // for a later host with its id: no build writes a record that it leaves
    // out itself, so each one is another device's or another version's, and
    // the notice of the merge promises that it stays. Compact JSON.
    static QByteArray listToPush(const QList<Host> &hosts, const CloudHostRecords &current);
};
