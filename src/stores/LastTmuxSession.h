#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// The tmux session last attached on each host, kept in the shared user
// defaults under "tmux.lastSession." followed by the host id's upper-case
// text. Stateless; safe from any thread.

// The settings key for a host's remembered session.
QString lastTmuxSessionKey(const QUuid &hostId);
// Stores the name of the session attached, as tmux lists it, replacing any
// earlier one: a listed name is kept exactly, since a sanitised one would
// name another session. Names the app chooses are sanitised by the caller;
// a blank name is stored as the sanitiser makes it ("main").
void rememberLastTmuxSession(const QString &sessionName, const QUuid &hostId);
// The remembered name trimmed of white space; nothing when unset or blank.
// The stored value may come from another writer: callers that hand it to tmux
// still quote it or pass it through TmuxSessionName::sanitized.
std::optional<QString> lastTmuxSession(const QUuid &hostId);
// Forgets the host's session (host deleted, tmux attach switched off, the
// session no longer running or killed).
void forgetLastTmuxSession(const QUuid &hostId);
