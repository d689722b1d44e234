#pragma once

#include "records/Host.h"

#include <QByteArray>
#include <QDateTime>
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
// they were, for a device or a version that can read them.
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
    QList<LeftOut> leftOut;

    static CloudHostRecords read(const QByteArray &value);

    // The ids of the records left out that hold one.
    QSet<QUuid> leftOutIDs() const;
    QStringList leftOutReasons() const;

    // The list to write over `current` (what the cloud holds now): `hosts`,
    // then the records that `current` left out, as they were. A left-out
    // record holding the id of a host pushed here, with a modifiedAt no later
    // than the host's, is an older copy of that host and gives way to it;
    // one that is later, or whose date does not read, keeps the id's place
    // in the cloud, and that host stays on this device alone. Compact JSON;
    // with nothing left out, the bytes of Host::listToJson.
    static QByteArray listToPush(const QList<Host> &hosts, const CloudHostRecords &current);
};
