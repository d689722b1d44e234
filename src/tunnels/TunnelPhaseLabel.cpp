/*
 * Maps a tunnel snapshot to the title, symbol, tone and detail that the tunnel screens display, in
 * two sizes: a full status card and a short profile badge. Both check first for failing
 * connections, which count only while the tunnel listens, and then switch on the phase. Card
 * details explain what the phase is doing. Only the failed card marks its detail as a failure.
 */
#include "tunnels/TunnelPhaseLabel.h"

using namespace Qt::StringLiterals;
using Phase = LocalTunnelState::Phase;

namespace {

bool isFailingConnections(const LocalTunnelSnapshot &tunnel)
{
    // Outside Listening the flag is ignored, so a reconnecting or failed tunnel shows its own
    // phase.
    return tunnel.state.phase() == Phase::Listening && tunnel.isFailingConnections;
}

// Why the SSH connection ended, then how far bringing it back has come: the
// first failed attempt must not hide why the tunnel went down.
QString reconnectDetail(const LocalPortForwardReconnectStatus &status)
{
    // With no failed attempt yet, the detail is the drop reason plus a connecting line. After two
    // of five failed tries it reads the drop reason, then "Attempt 2 of 5 to connect again
    // failed:" followed by the last failure.
    if (status.failedAttempts == 0)
        return status.dropReason + u"\nConnecting again\u2026"_s;
    return status.dropReason
        + u"\nAttempt %1 of %2 to connect again failed: "_s.arg(status.failedAttempts).arg(status.attemptLimit)
        + status.lastFailure;
}

} // namespace

TunnelPhaseLabel TunnelPhaseLabel::card(const LocalTunnelSnapshot &tunnel)
{
    const LocalTunnelState &state = tunnel.state;
    // Checked before the switch so that it overrides the green listening card.
    if (isFailingConnections(tunnel))
        return {u"Connections failing"_s, u"exclamationmark.triangle.fill"_s, u"orange"_s, {}, false};
    switch (state.phase()) {
    case Phase::Listening:
        return {u"Tunnel active"_s, u"checkmark.circle.fill"_s, u"green"_s, {}, false};
    case Phase::Reconnecting:
        return {u"Reconnecting\u2026"_s, u"arrow.clockwise"_s, u"orange"_s, reconnectDetail(state.reconnectStatus()),
                false};
    case Phase::Failed:
        return {u"Tunnel failed"_s, u"exclamationmark.triangle.fill"_s, u"red"_s, state.failureMessage(), true};
    case Phase::Idle:
        return {u"No tunnel running"_s, u"point.3.connected.trianglepath.dotted"_s, u"secondary"_s,
                u"Configure a local bind address and target, then start a foreground tunnel."_s, false};
    case Phase::Starting:
        return {u"Starting tunnel\u2026"_s, u"hourglass"_s, u"orange"_s,
                u"Authenticating over SSH and binding the local listener\u2026"_s, false};
    case Phase::Stopping:
        return {u"Stopping tunnel\u2026"_s, u"xmark.circle"_s, u"orange"_s,
                u"Closing the local listener and SSH transport\u2026"_s, false};
    }
    // Every Phase value returns above; reaching past the switch is marked as impossible.
    Q_UNREACHABLE();
}

std::optional<TunnelPhaseLabel> TunnelPhaseLabel::badge(const std::optional<LocalTunnelSnapshot> &tunnel)
{
    if (!tunnel)
        return std::nullopt;
    if (isFailingConnections(*tunnel))
        return TunnelPhaseLabel{u"Failing"_s, u"exclamationmark.triangle"_s, u"orange"_s, {}, false};
    switch (tunnel->state.phase()) {
    case Phase::Idle:
        // An idle tunnel gets no badge, the same as having no tunnel at all.
        return std::nullopt;
    case Phase::Listening:
        return TunnelPhaseLabel{u"Active"_s, u"checkmark.circle.fill"_s, u"green"_s, {}, false};
    case Phase::Reconnecting:
        return TunnelPhaseLabel{u"Reconnecting"_s, u"arrow.clockwise"_s, u"orange"_s, {}, false};
    case Phase::Failed:
        return TunnelPhaseLabel{u"Failed"_s, u"exclamationmark.triangle.fill"_s, u"red"_s, {}, false};
    case Phase::Starting:
    // Starting and Stopping share one Working badge.
    case Phase::Stopping:
        return TunnelPhaseLabel{u"Working"_s, u"hourglass"_s, u"orange"_s, {}, false};
    }
    Q_UNREACHABLE();
}
