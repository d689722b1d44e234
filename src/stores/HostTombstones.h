#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QUuid>

#include <optional>

// Deletion tombstones: for each deleted host id, when it was deleted.
using HostTombstoneMap = QHash<QUuid, QDateTime>;

// The stored form of the tombstones, in "host-tombstones.json" and under the
// cloud key "hostTombstones.v1": one flat JSON array alternating a host id
// (upper-case UUID text) and its deletion date (seconds since 2001).
namespace HostTombstones {

// Pairs are written in id order, so the same map always gives the same bytes
// and devices do not see each other's rewrites as changes.
QByteArray encode(const HostTombstoneMap &tombstones);
// Nothing when the bytes are not such an array (not JSON, an odd number of
// elements, an id that is not UUID text, a date that is not a number). When
// an id occurs twice the later pair wins.
std::optional<HostTombstoneMap> decode(const QByteArray &bytes);

} // namespace HostTombstones
