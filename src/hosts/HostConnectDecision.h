#pragma once

#include "records/Host.h"

#include <QStringList>

#include <optional>

// What tapping a saved host does. A host that attaches tmux and whose tmux
// sessions have been listed opens the remembered session, the only one, or
// its configured one; with several and none of those among them the row's
// session list is shown for the user to pick. Everything else opens a plain
// terminal, where the connection applies the host's own tmux settings.
struct HostConnectDecision
{
    enum class Action { openTerminal, showSessions };

    Action action = Action::openTerminal;
    // The tmux session to attach; only with openTerminal.
    std::optional<QString> sessionName;

    // Decides for `host` given the names of its tmux sessions as last listed
    // (absent when they were never listed). Keeps the remembered session in
    // step with the listing first, and remembers the session it picks.
    static HostConnectDecision decide(const Host &host, const std::optional<QStringList> &listedSessionNames);

    // Brings the host's remembered session in line with what runs: forgotten
    // when nothing runs or it is no longer listed; then the only session, or
    // else the configured one when it runs and is not "main", is remembered.
    static void reconcileRememberedSession(const Host &host, const QStringList &listedSessionNames);

    friend bool operator==(const HostConnectDecision &, const HostConnectDecision &) = default;
};
