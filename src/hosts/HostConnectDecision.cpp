/*
 * Chooses what tapping a host does from its tmux listing and its remembered last session. decide
 * first reconciles the remembered name with the listing, then picks the remembered session, else
 * the only one, else the configured non-default one, and remembers the pick. Example: listed
 * {"a","b"}, nothing remembered, configured "work" not listed: nothing is picked, so the session
 * list is shown.
 */
#include "hosts/HostConnectDecision.h"

#include "stores/LastTmuxSession.h"
#include "records/TmuxSessionName.h"

#include <QSet>

namespace {

// The host's configured session in the form it is attached under, unless
// that is only the default name, which says nothing about the user's choice.
std::optional<QString> configuredSessionName(const Host &host)
{
    const QString name = TmuxSessionName::sanitized(host.tmuxSessionName);
    // The sanitized name is compared, so a name that sanitizes to the default counts as the
    // default.
    if (name == Host::defaultTmuxSessionName())
        return std::nullopt;
    return name;
}

std::optional<QString> pickedSession(const Host &host, const QStringList &listed)
{
    const QSet<QString> names(listed.cbegin(), listed.cend());
    // The order decides: a remembered session that is listed wins even over a configured one that
    // is listed too.
    if (const auto remembered = lastTmuxSession(host.id); remembered && names.contains(*remembered))
        return remembered;
    if (listed.size() == 1)
        return listed.first();
    if (const auto configured = configuredSessionName(host); configured && names.contains(*configured))
        return configured;
    return std::nullopt;
}

} // namespace

HostConnectDecision HostConnectDecision::decide(const Host &host, const std::optional<QStringList> &listedSessionNames)
{
    // {} is openTerminal with no session, so the connection applies the host's own tmux settings.
    if (!host.attachTmux || !listedSessionNames || listedSessionNames->isEmpty())
        return {};
    reconcileRememberedSession(host, *listedSessionNames);
    const std::optional<QString> picked = pickedSession(host, *listedSessionNames);
    if (!picked)
        return {Action::showSessions, std::nullopt};
    rememberLastTmuxSession(*picked, host.id);
    return {Action::openTerminal, picked};
}

void HostConnectDecision::reconcileRememberedSession(const Host &host, const QStringList &listedSessionNames)
{
    if (listedSessionNames.isEmpty()) {
        forgetLastTmuxSession(host.id);
        return;
    }
    const QSet<QString> names(listedSessionNames.cbegin(), listedSessionNames.cend());
    // A remembered session that is still listed is kept, even when another one is the only or
    // configured choice.
    if (const auto remembered = lastTmuxSession(host.id)) {
        if (names.contains(*remembered))
            return;
        forgetLastTmuxSession(host.id);
    }
    // Only after forgetting or finding nothing: a single running session, else the configured one
    // when listed, is remembered.
    if (listedSessionNames.size() == 1) {
        rememberLastTmuxSession(listedSessionNames.first(), host.id);
    } else if (const auto configured = configuredSessionName(host); configured && names.contains(*configured)) {
        rememberLastTmuxSession(*configured, host.id);
    }
}
