#pragma once

#include "tunnels/LocalTunnelSnapshot.h"

#include <QString>

#include <optional>

// How the tunnel screens name a tunnel's phase: a title, a symbol name and
// a tone ("green", "orange", "red" or "secondary"), and for a status card an
// explanatory detail.
struct TunnelPhaseLabel
{
    QString title;
    QString symbol;
    QString tone;
    // Cards only: the failure text, or what the phase is doing; empty while
    // listening (the card shows the listening details alone).
    QString detail;
    // Cards only: the detail shares the phase's red.
    bool detailIsFailure = false;

    bool operator==(const TunnelPhaseLabel &) const = default;

    // The phase line of a status card: what the tunnel can do now. Green
    // only while it listens over a live SSH connection and its latest
    // connection did not fail: one whose latest connections all failed
    // reads as failing, in orange, until one goes through, and one whose
    // SSH connection is down as reconnecting, in orange, with the attempt
    // and the last reason.
    static TunnelPhaseLabel card(const LocalTunnelSnapshot &tunnel);
    // A saved profile's status badge, in the card's tone; none while it has
    // no tunnel, or an idle one.
    static std::optional<TunnelPhaseLabel> badge(const std::optional<LocalTunnelSnapshot> &tunnel);
};
