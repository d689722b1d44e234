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
    // listening (the card shows the listening details instead).
    QString detail;
    // Cards only: the detail shares the phase's red.
    bool detailIsFailure = false;

    bool operator==(const TunnelPhaseLabel &) const = default;

    // The phase line of a status card. A listening tunnel whose latest
    // connections all failed reads as failing, in orange, until one goes
    // through: listening alone does not make it work.
    static TunnelPhaseLabel card(const LocalTunnelSnapshot &tunnel);
    // A saved profile's status badge; none while it has no tunnel, or an
    // idle one. A failed tunnel is orange here: only the card says failure
    // in red. A failing one reads as on its card.
    static std::optional<TunnelPhaseLabel> badge(const std::optional<LocalTunnelSnapshot> &tunnel);
};
