#pragma once

#include "records/Host.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The small third line of a host's row: when it was last connected, its
// group and the first of its tags, with a count of the tags left out. Every
// tag is still named in the spoken form.
struct HostMetadataLine
{
    std::optional<QDateTime> lastConnectedAt;
    std::optional<QString> group;
    // The tags shown as pills, in stored order.
    QStringList shownTags;
    // How many tags the pills leave out.
    qsizetype hiddenTagCount = 0;
    // The line read out as one element: "Last connected …", "Group …" and
    // "Tags …" joined by ", ", each only when it applies.
    QString accessibilityLabel;

    // One connected host has room for one tag beside its clock pill; a
    // never-connected host for two.
    static HostMetadataLine forHost(const Host &host);

    // A host without a last connection, group or tags gets no line at all.
    bool isEmpty() const { return !lastConnectedAt && !group && shownTags.isEmpty(); }

    // The form the row delegate reads: "isEmpty", "hasLastConnectedAt",
    // "lastConnectedAt", "group" (empty for none), "shownTags",
    // "hiddenTagCount", "accessibilityLabel".
    QVariantMap toVariantMap() const;

    // How long ago `date` was, as the last-connected pill says it ("just
    // now", "5 min. ago", "3 days ago", ...).
    static QString relativeTimeText(const QDateTime &date, const QDateTime &now);
};
