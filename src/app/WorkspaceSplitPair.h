#pragma once

#include <QUuid>

// The two sessions chosen to be shown side by side: `leadingID` on the left,
// `trailingID` on the right.
struct WorkspaceSplitPair
{
    QUuid leadingID;
    QUuid trailingID;

    bool contains(const QUuid &id) const { return id == leadingID || id == trailingID; }
    // The member that is not `id`; only meaningful when `contains(id)`.
    QUuid partnerOf(const QUuid &id) const { return id == leadingID ? trailingID : leadingID; }

    friend bool operator==(const WorkspaceSplitPair &, const WorkspaceSplitPair &) = default;
};
